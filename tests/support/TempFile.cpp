// Temporary files for the loader tests.
#include "support/TempFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace gf1::test {

TempFile::TempFile(const std::vector<uint8_t>& bytes, const std::string& suffix) {
    // mkstemps, not the process id: under node every WebAssembly process has the same one.
    std::string name =
        (std::filesystem::temp_directory_path() / ("gf1play-test-XXXXXX" + suffix)).string();
    const int fd = ::mkstemps(name.data(), int(suffix.size()));
    if (fd >= 0) ::close(fd);
    path_ = name;
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TempFile::~TempFile() {
    std::remove(path_.c_str());
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace gf1::test
