// Frames go out in the order they come, each write whole.
#include "audio/WavStream.h"

#include "audio/WavHeader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace gf1 {

WavStream::WavStream(int fd, uint32_t rateHz, uint64_t frames)
    : fd_(fd), rateHz_(rateHz), announced_(frames) {
    // Refused before a byte goes out, since the header could not state such a length.
    if (frames > WAV_MAX_FRAMES) {
        error_ = "a WAV stream holds at most 4 GiB";
        return;
    }
    const auto head = wavHeader(rateHz_, frames);
    put(head.data(), head.size());
}

WavStream::~WavStream() {
    finish();
}

bool WavStream::put(const void* bytes, size_t count) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        // A pipe may take only part of the bytes; the loop sends the rest.
        ssize_t done = ::write(fd_, at, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            error_ = std::string("write failed: ") + std::strerror(errno);
            return false;
        }
        at += done;
        count -= size_t(done);
    }
    return true;
}

bool WavStream::write(const int16_t* interleavedStereo, size_t frames) {
    if (!ok() || finished_) return false;
    // Frames past the announced length are dropped and the call still succeeds: with 1000
    // announced and 900 written, 300 more become 100.
    if (written_ + frames > announced_) frames = size_t(announced_ - written_);
    const void* bytes = interleavedStereo; // the file's order already on a little-endian host
    if constexpr (std::endian::native != std::endian::little) {
        bytes_.resize(frames * WAV_FRAME_BYTES);
        for (size_t i = 0; i < frames * 2; ++i) {
            const uint16_t s = uint16_t(interleavedStereo[i]);
            bytes_[2 * i] = uint8_t(s);
            bytes_[2 * i + 1] = uint8_t(s >> 8);
        }
        bytes = bytes_.data();
    }
    if (!put(bytes, frames * WAV_FRAME_BYTES)) return false;
    // Raised only after the whole write, so a failed one adds nothing.
    written_ += frames;
    return true;
}

void WavStream::finish() {
    if (finished_) return;
    // Set first, so the destructor's call after an explicit one does nothing, and write refuses
    // frames from now on.
    finished_ = true;
    if (!ok() || written_ == announced_) return;
    // lseek fails on a pipe, which leads to the silence below.
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0) {
        const auto head = wavHeader(rateHz_, written_);
        // The same 44 bytes again, so it covers the old header exactly and touches no frame; the
        // position then returns to the end.
        put(head.data(), head.size());
        ::lseek(fd_, end, SEEK_SET);
        return;
    }
    // A pipe: what it has read already says `announced_` frames, so they all come.
    std::vector<uint8_t> silence(64 * 1024, 0);
    // 100 missing frames are 400 bytes of silence. written_ stays as it was, so framesWritten()
    // leaves the filling out.
    for (uint64_t left = (announced_ - written_) * WAV_FRAME_BYTES; left > 0 && ok();) {
        const size_t chunk = size_t(std::min<uint64_t>(left, silence.size()));
        put(silence.data(), chunk);
        left -= chunk;
    }
}

} // namespace gf1
