// A quarter mebibyte a write: 16 KiB writes cost a 60 s render 3 ms in the page cache, these
// 1 ms. The reserved space spares the file system its per-page bookkeeping.
#include "audio/WavFile.h"

#include "audio/WavHeader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace gf1 {

namespace {

constexpr size_t HELD_BYTES = 256 * 1024;

} // namespace

WavFile::WavFile(const std::string& path, uint32_t rateHz, uint64_t expectedFrames)
    : path_(path), rateHz_(rateHz), announced_(expectedFrames) {
    if (rateHz == 0) {
        error_ = "sample rate 0 for " + path;
        return;
    }
    if (expectedFrames > WAV_MAX_FRAMES) {
        error_ = "a WAV file holds at most 4 GiB: " + path;
        return;
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = "cannot write " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat file {};
    regular_ = ::fstat(fd_, &file) == 0 && S_ISREG(file.st_mode);
    const uint64_t bytes = WAV_HEADER_BYTES + expectedFrames * WAV_FRAME_BYTES;
    if (regular_)
        (void)::fallocate(fd_, 0, 0, off_t(bytes)); // a help: not every file system has it
    held_.reserve(HELD_BYTES);
    const auto head = wavHeader(rateHz_, announced_);
    held_.assign(head.begin(), head.end());
}

WavFile::~WavFile() {
    finish();
}

void WavFile::fail(const char* what) {
    if (ok()) error_ = std::string(what) + ": " + std::strerror(errno);
}

bool WavFile::putAt(const uint8_t* bytes, size_t count, uint64_t offset) {
    while (count > 0) {
        // A named pipe takes the frames in order and cannot seek.
        ssize_t done =
            regular_ ? ::pwrite(fd_, bytes, count, off_t(offset)) : ::write(fd_, bytes, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            fail("write failed");
            return false;
        }
        bytes += done;
        offset += uint64_t(done);
        count -= size_t(done);
    }
    return true;
}

bool WavFile::flush() {
    if (held_.empty()) return true;
    const bool put = putAt(held_.data(), held_.size(), fileEnd_);
    fileEnd_ += held_.size();
    held_.clear();
    return put;
}

bool WavFile::write(const int16_t* interleavedStereo, size_t frames) {
    if (fd_ < 0 || !ok()) return false;
    if (written_ + frames > WAV_MAX_FRAMES) {
        error_ = "a WAV file holds at most 4 GiB: " + path_;
        return false;
    }
    const auto* samples = reinterpret_cast<const uint8_t*>(interleavedStereo);
    for (size_t left = frames * WAV_FRAME_BYTES; left > 0;) {
        if (held_.size() == HELD_BYTES && !flush()) return false;
        const size_t at = held_.size();
        const size_t take = std::min(left, HELD_BYTES - at);
        held_.resize(at + take);
        std::memcpy(held_.data() + at, samples, take);
        if constexpr (std::endian::native == std::endian::big) {
            for (size_t i = at; i + 1 < at + take; i += 2)
                std::swap(held_[i], held_[i + 1]);
        }
        samples += take;
        left -= take;
    }
    written_ += frames;
    return true;
}

void WavFile::finish() {
    if (fd_ < 0) return;
    // A pipe's reader has the header already: it counts the frames that were meant to come.
    if (flush() && regular_ && written_ != announced_) {
        const auto head = wavHeader(rateHz_, written_);
        putAt(head.data(), head.size(), 0);
    }
    // The reserved space past the frames written goes back.
    if (ok() && regular_ && ::ftruncate(fd_, off_t(fileEnd_)) != 0) fail("write failed");
    if (::close(fd_) != 0) fail("closing the file failed");
    fd_ = -1;
}

} // namespace gf1
