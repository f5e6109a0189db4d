// Little-endian fields whatever the host's order.
#include "audio/WavHeader.h"

#include <cstring>

namespace gf1 {

namespace {

struct HeaderWriter {
    std::array<uint8_t, WAV_HEADER_BYTES> bytes{};
    // Each call appends here, so the calls in wavHeader must follow the file's field order.
    size_t at = 0;

    void tag(const char* text) {
        std::memcpy(bytes.data() + at, text, 4);
        at += 4;
    }
    void u32(uint32_t value) {
        // Low byte first: 44 100, or 0xAC44, becomes 44 AC 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[at++] = uint8_t(value >> (8 * i));
    }
    void u16(uint16_t value) {
        bytes[at++] = uint8_t(value);
        bytes[at++] = uint8_t(value >> 8);
    }
};

} // namespace

std::array<uint8_t, WAV_HEADER_BYTES> wavHeader(uint32_t rateHz, uint64_t frames) {
    // Fits 32 bits only up to WAV_MAX_FRAMES, so callers check that limit first.
    const uint32_t dataBytes = uint32_t(frames * WAV_FRAME_BYTES);
    HeaderWriter out;
    out.tag("RIFF");
    // The RIFF size leaves out its own tag and count: 100 frames give 36 + 400 = 436.
    out.u32(uint32_t(WAV_HEADER_BYTES - 8) + dataBytes);
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(16);
    out.u16(1); // PCM
    out.u16(2);
    out.u32(rateHz);
    out.u32(rateHz * uint32_t(WAV_FRAME_BYTES));
    out.u16(uint16_t(WAV_FRAME_BYTES));
    out.u16(16);
    out.tag("data");
    out.u32(dataBytes);
    return out.bytes;
}

} // namespace gf1
