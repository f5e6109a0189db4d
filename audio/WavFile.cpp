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

WavFile::WavFile(const std::string& path, uint32_t rateHz, uint64_t expectedFrames,
                 uint64_t plainFrames)
    : path_(path), rateHz_(rateHz), announced_(expectedFrames) {
    if (rateHz == 0) {
        error_ = "sample rate 0 for " + path;
        return;
    }
    if (plainFrames == 0) plainFrames = WAV_MAX_FRAMES;
    if (expectedFrames > plainFrames) {
        roomForRf64_ = true;
        headerBytes_ = WAV_RF64_HEADER_BYTES;
        plainFrames_ = std::min(plainFrames, wavMaxFrames(WAV_RF64_HEADER_BYTES));
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = "cannot write " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat file {};
    regular_ = ::fstat(fd_, &file) == 0 && S_ISREG(file.st_mode);
    const uint64_t bytes = headerBytes_ + expectedFrames * WAV_FRAME_BYTES;
    if (regular_)
        (void)::fallocate(fd_, 0, 0, off_t(bytes)); // a help: not every file system has it
    held_.reserve(HELD_BYTES);
    // A pipe keeps what it is sent first: the length that is meant.
    if (roomForRf64_) {
        const auto head = wavHeaderWithRoomForRf64(rateHz_, announced_, plainFrames_);
        held_.assign(head.begin(), head.end());
    } else {
        const auto head = wavHeader(rateHz_, announced_);
        held_.assign(head.begin(), head.end());
    }
}

WavFile::~WavFile() {
    finish();
}

void WavFile::fail(const char* what) {
    if (ok()) error_ = std::string(what) + ": " + std::strerror(errno);
}

size_t WavFile::putAt(const uint8_t* bytes, size_t count, uint64_t offset) {
    size_t put = 0;
    while (put < count) {
        // A named pipe takes the frames in order and cannot seek.
        ssize_t done = regular_ ? ::pwrite(fd_, bytes + put, count - put, off_t(offset + put))
                                : ::write(fd_, bytes + put, count - put);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            fail("write failed");
            break;
        }
        put += size_t(done);
    }
    return put;
}

bool WavFile::flush() {
    if (held_.empty()) return true;
    const size_t put = putAt(held_.data(), held_.size(), fileEnd_);
    fileEnd_ += put;
    const bool whole = put == held_.size();
    held_.clear();
    return whole;
}

void WavFile::putHeader(uint64_t frames) {
    if (roomForRf64_) {
        const auto head = wavHeaderWithRoomForRf64(rateHz_, frames, plainFrames_);
        putAt(head.data(), head.size(), 0);
    } else {
        const auto head = wavHeader(rateHz_, frames);
        putAt(head.data(), head.size(), 0);
    }
}

bool WavFile::write(const int16_t* interleavedStereo, size_t frames) {
    if (fd_ < 0 || !ok()) return false;
    if (!roomForRf64_ && written_ + frames > WAV_MAX_FRAMES) {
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
    flush();
    // What the file holds: whole frames past a header that made it there. A write that failed
    // (a full disk) may have left part of a block, or no header at all.
    const uint64_t onFile =
        fileEnd_ > headerBytes_ ? (fileEnd_ - headerBytes_) / WAV_FRAME_BYTES : 0;
    const bool headed = fileEnd_ >= headerBytes_;
    written_ = headed ? onFile : 0;
    // A pipe's reader has the header already: it counts the frames that were meant to come.
    if (regular_) {
        if (headed && (onFile != announced_ || onFile > plainFrames_)) putHeader(onFile);
        // The reserved space past the frames goes back, and so does a part of a frame.
        const uint64_t end = headed ? headerBytes_ + onFile * WAV_FRAME_BYTES : fileEnd_;
        if (::ftruncate(fd_, off_t(end)) != 0) fail("write failed");
    }
    if (::close(fd_) != 0) fail("closing the file failed");
    fd_ = -1;
}

} // namespace gf1
