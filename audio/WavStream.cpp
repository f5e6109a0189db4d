// The canonical 44-byte header: RIFF, fmt (PCM, 2 channels, 16 bits), data.
#include "audio/WavStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace gf1 {

namespace {

constexpr uint64_t HEADER_BYTES = 44;
constexpr uint64_t FRAME_BYTES = 4;

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

} // namespace

WavStream::WavStream(int fd, uint32_t rateHz, uint64_t frames)
    : fd_(fd), rateHz_(rateHz), announced_(frames) {
    if (frames * FRAME_BYTES + HEADER_BYTES - 8 > 0xFFFFFFFFull) {
        error_ = "a WAV stream holds at most 4 GiB";
        return;
    }
    std::vector<uint8_t> head = header(frames);
    put(head.data(), head.size());
}

WavStream::~WavStream() {
    finish();
}

std::vector<uint8_t> WavStream::header(uint64_t frames) const {
    const uint32_t dataBytes = uint32_t(frames * FRAME_BYTES);
    std::vector<uint8_t> out;
    out.reserve(HEADER_BYTES);
    putTag(out, "RIFF");
    put32(out, uint32_t(HEADER_BYTES - 8) + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 2);
    put32(out, rateHz_);
    put32(out, rateHz_ * uint32_t(FRAME_BYTES));
    put16(out, uint16_t(FRAME_BYTES));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    return out;
}

bool WavStream::put(const void* bytes, size_t count) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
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
    if (written_ + frames > announced_) frames = size_t(announced_ - written_);
    bytes_.resize(frames * FRAME_BYTES);
    for (size_t i = 0; i < frames * 2; ++i) {
        const uint16_t s = uint16_t(interleavedStereo[i]);
        bytes_[2 * i] = uint8_t(s);
        bytes_[2 * i + 1] = uint8_t(s >> 8);
    }
    if (!put(bytes_.data(), bytes_.size())) return false;
    written_ += frames;
    return true;
}

void WavStream::finish() {
    if (finished_) return;
    finished_ = true;
    if (!ok() || written_ == announced_) return;
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0) {
        std::vector<uint8_t> head = header(written_);
        put(head.data(), head.size());
        ::lseek(fd_, end, SEEK_SET);
        return;
    }
    // A pipe: what it has read already says `announced_` frames, so they all come.
    std::vector<uint8_t> silence(64 * 1024, 0);
    for (uint64_t left = (announced_ - written_) * FRAME_BYTES; left > 0 && ok();) {
        const size_t chunk = size_t(std::min<uint64_t>(left, silence.size()));
        put(silence.data(), chunk);
        left -= chunk;
    }
}

} // namespace gf1
