// One input at a time held in a file, for loaders that open their module by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gf1 {

// An in-memory file (a memfd, reached through /proc/self/fd) that each input overwrites, so a
// run of millions of inputs touches no disk. Falls back to one file in /tmp per process.
class InputFile {
public:
    // The one file of this process.
    static InputFile& shared();

    // Replaces the file's contents; returns the name to open it by.
    const char* hold(const uint8_t* data, size_t size);
    const char* path() const { return path_.c_str(); }

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

private:
    InputFile();
    ~InputFile();

    int fd_ = -1;
    std::string path_;
    bool unlinkAtExit_ = false;
};

} // namespace gf1
