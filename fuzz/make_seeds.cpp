// Writes the seeds of each fuzz target: make_seeds DIR [CORPUS [XM-CORPUS [IT-CORPUS]]] gives
// DIR/<target>/<name>, the fixtures for every target and, for the device target, each
// CORPUS/*.mod with short samples; for the XM and IT loaders each XM-CORPUS/*.xm and
// IT-CORPUS/*.it with short samples.
#include "fuzz/Seeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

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

// The XM and IT loaders' inputs are cut to 64 KB, so real files go in with short samples.
std::vector<gf1::Seed>
shortenedLoaderCorpus(const std::filesystem::path& corpus, const char* extension,
                      std::vector<uint8_t> (*shorten)(const std::vector<uint8_t>&, uint32_t),
                      uint32_t maxSample) {
    std::vector<gf1::Seed> seeds;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(corpus, error)) {
        if (entry.path().extension() != extension) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        std::vector<uint8_t> shortened = shorten(bytes, maxSample);
        if (!shortened.empty())
            seeds.push_back({"short-" + entry.path().filename().string(), std::move(shortened)});
    }
    if (error) std::fprintf(stderr, "make_seeds: cannot read %s\n", corpus.c_str());
    return seeds;
}

std::vector<gf1::Seed> shortenedCorpus(const std::filesystem::path& corpus) {
    std::vector<gf1::Seed> seeds;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(corpus, error)) {
        if (entry.path().extension() != ".mod") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        // Real modules keep their patterns; their samples shrink to what an input can carry.
        std::vector<uint8_t> shortened =
            gf1::withShortSamples(bytes, gf1::CORPUS_SEED_SAMPLE_BYTES);
        if (!shortened.empty())
            seeds.push_back({"short-" + entry.path().filename().string(), std::move(shortened)});
    }
    if (error) std::fprintf(stderr, "make_seeds: cannot read %s\n", corpus.c_str());
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: make_seeds DIR [CORPUS [XM-CORPUS [IT-CORPUS]]]\n");
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::vector<gf1::Seed> device = gf1::modSeeds();
    for (gf1::Seed& seed : gf1::dsmSeeds())
        device.push_back(std::move(seed));
    for (gf1::Seed& seed : gf1::s3mSeeds())
        device.push_back(std::move(seed));
    for (gf1::Seed& seed : gf1::stkSeeds())
        device.push_back(std::move(seed));
    for (gf1::Seed& seed : gf1::xmSeeds())
        device.push_back(std::move(seed));
    for (gf1::Seed& seed : gf1::deviceSeeds())
        device.push_back(std::move(seed));
    if (argc >= 3)
        for (gf1::Seed& seed : shortenedCorpus(argv[2]))
            device.push_back(std::move(seed));
    std::vector<gf1::Seed> xm = gf1::xmSeeds();
    if (argc >= 4)
        for (gf1::Seed& seed : shortenedLoaderCorpus(argv[3], ".xm", gf1::xmWithShortSamples,
                                                     gf1::CORPUS_SEED_SAMPLE_BYTES))
            xm.push_back(std::move(seed));
    std::vector<gf1::Seed> it = gf1::itSeeds();
    if (argc == 5)
        for (gf1::Seed& seed : shortenedLoaderCorpus(argv[4], ".it", gf1::itWithShortSamples,
                                                     gf1::IT_SEED_SAMPLE_FRAMES))
            it.push_back(std::move(seed));
    bool ok = writeAll(root / "fuzz_mod_loader", gf1::modSeeds()) &&
              writeAll(root / "fuzz_dsm_loader", gf1::dsmSeeds()) &&
              writeAll(root / "fuzz_s3m_loader", gf1::s3mSeeds()) &&
              writeAll(root / "fuzz_stk_loader", gf1::stkSeeds()) &&
              writeAll(root / "fuzz_device_play", device) &&
              writeAll(root / "fuzz_xm_loader", xm) && writeAll(root / "fuzz_it_loader", it);
    return ok ? 0 : 1;
}
