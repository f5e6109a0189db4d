// Writes the fixture seeds of each fuzz target: make_seeds DIR gives DIR/<target>/<name>.
#include "fuzz/Seeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

bool writeAll(const std::filesystem::path& dir, const std::vector<gf1::Seed>& seeds) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "make_seeds: cannot create %s\n", dir.c_str());
        return false;
    }
    for (const gf1::Seed& seed : seeds) {
        std::ofstream out(dir / seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                  std::streamsize(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", (dir / seed.name).c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    std::filesystem::path root = argv[1];
    bool ok = writeAll(root / "fuzz_mod_loader", gf1::modSeeds()) &&
              writeAll(root / "fuzz_dsm_loader", gf1::dsmSeeds());
    return ok ? 0 : 1;
}
