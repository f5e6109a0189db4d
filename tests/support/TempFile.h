// A file with given bytes that lives as long as the object, for loaders that take a name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gf1::test {

class TempFile {
public:
    TempFile(const std::vector<uint8_t>& bytes, const std::string& suffix);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::vector<uint8_t> readWholeFile(const std::string& path);
// Creates or replaces `path` with `bytes`; false when it could not be written whole.
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace gf1::test
