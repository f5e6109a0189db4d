// Where a loader reads a module from: the file itself, or its bytes already in memory. Bytes read
// once serve a pipe, a FIFO or a browser's file as well as a file on disk, and let the content be
// looked at before the loader reads the same bytes.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace gf1 {

class SongInput {
public:
    virtual ~SongInput() = default;

    // Up to `bytes` bytes from the read position into `into`; how many arrived. Fewer mean the
    // end was reached, or the read failed (error() then says why); the position moves past them.
    virtual size_t read(void* into, size_t bytes) = 0;
    // Moves the read position to `offset` from the start; past the end, reads give nothing.
    // False when the input can't move there.
    virtual bool seek(uint64_t offset) = 0;
    virtual uint64_t position() const = 0;
    // The size of the whole input in bytes; 0 also when it can't be told (a stream that can't
    // seek).
    virtual uint64_t size() = 0;
    // The errno of a failed open or read; 0 while none failed (or where the platform sets none).
    virtual int error() const = 0;
    // False for a file that would not open: there is nothing to read.
    virtual bool opened() const = 0;
};

// A module file, read as the loader asks for it. One that could not be opened reads nothing
// and its error() says why.
class FileInput final : public SongInput {
public:
    explicit FileInput(const char* fileName) : file_(std::fopen(fileName, "rb")) {
        if (file_ == nullptr) error_ = errno;
    }
    ~FileInput() override {
        if (file_ != nullptr) std::fclose(file_);
    }
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    size_t read(void* into, size_t bytes) override {
        if (file_ == nullptr || bytes == 0) return 0;
        const size_t got = std::fread(into, 1, bytes, file_);
        if (got < bytes && std::ferror(file_)) error_ = errno;
        return got;
    }
    bool seek(uint64_t offset) override {
        return file_ != nullptr && offset <= uint64_t(std::numeric_limits<long>::max()) &&
               std::fseek(file_, long(offset), SEEK_SET) == 0;
    }
    uint64_t position() const override {
        const long at = file_ != nullptr ? std::ftell(file_) : 0;
        return at > 0 ? uint64_t(at) : 0;
    }
    uint64_t size() override {
        if (file_ == nullptr) return 0;
        const long at = std::ftell(file_);
        if (at < 0 || std::fseek(file_, 0, SEEK_END) != 0) return 0;
        const long end = std::ftell(file_);
        std::fseek(file_, at, SEEK_SET);
        return end > 0 ? uint64_t(end) : 0;
    }
    int error() const override { return error_; }
    bool opened() const override { return file_ != nullptr; }

private:
    std::FILE* file_;
    int error_ = 0;
};

// A module's bytes in memory: owned by the input, or the caller's, which then outlive it.
class MemoryInput final : public SongInput {
public:
    MemoryInput(std::unique_ptr<uint8_t[]> bytes, size_t size)
        : owned_(std::move(bytes)), bytes_(owned_.get()), size_(size) {}
    MemoryInput(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    size_t read(void* into, size_t bytes) override {
        const size_t got = position_ < size_ ? std::min(bytes, size_t(size_ - position_)) : 0;
        if (got > 0) std::memcpy(into, bytes_ + position_, got);
        position_ += got;
        return got;
    }
    bool seek(uint64_t offset) override {
        position_ = std::min(offset, size_); // the end is where a read past it stops
        return true;
    }
    uint64_t position() const override { return position_; }
    uint64_t size() override { return size_; }
    int error() const override { return 0; }
    bool opened() const override { return true; }

private:
    std::unique_ptr<uint8_t[]> owned_;
    const uint8_t* bytes_;
    uint64_t size_;
    uint64_t position_ = 0;
};

// A module file read whole into memory, from a file, a pipe or a FIFO alike, or why it could
// not be.
struct ModuleBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    int systemError = 0;   // the errno of the open or of a read (a directory reads as EISDIR)
    bool tooLarge = false; // more than LARGEST_MODULE_BYTES: nothing kept
    bool noMemory = false;
};

// Far more than any module file holds (the largest real ones are a few MB), and little enough
// that naming /dev/zero or a stray disk image fails at once instead of taking the machine's memory.
inline constexpr size_t LARGEST_MODULE_BYTES = size_t(256) << 20;

// Reads the file to its end, once.
ModuleBytes readModuleFile(const char* fileName);

} // namespace gf1
