// Little-endian fields whatever the host's order.
#include "audio/WavHeader.h"

#include <cstring>

namespace gf1 {

namespace {

template <size_t N> struct HeaderWriter {
    std::array<uint8_t, N> bytes{};
    // Each call appends here, so the calls in wavHeader must follow the file's field order.
    size_t at = 0;

    void tag(const char* text) {
        std::memcpy(bytes.data() + at, text, 4);
        at += 4;
    }
    void u64(uint64_t value) {
        for (int i = 0; i < 8; ++i)
            bytes[at++] = uint8_t(value >> (8 * i));
    }
    void u32(uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at++] = uint8_t(value >> (8 * i));
    }
    void u16(uint16_t value) {
        bytes[at++] = uint8_t(value);
        bytes[at++] = uint8_t(value >> 8);
    }
    // The fmt chunk of 16-bit stereo PCM.
    void format(uint32_t rateHz) {
        tag("fmt ");
        u32(16);
        u16(1); // PCM
        u16(2);
        u32(rateHz);
        u32(rateHz * uint32_t(WAV_FRAME_BYTES)); // bytes a second
        u16(uint16_t(WAV_FRAME_BYTES));          // bytes a frame
        u16(16);
    }
};

} // namespace

std::array<uint8_t, WAV_HEADER_BYTES> wavHeader(uint32_t rateHz, uint64_t frames) {
    const uint32_t dataBytes = uint32_t(frames * WAV_FRAME_BYTES);
    HeaderWriter<WAV_HEADER_BYTES> out;
    out.tag("RIFF");
    out.u32(uint32_t(WAV_HEADER_BYTES - 8) + dataBytes);
    out.tag("WAVE");
    out.format(rateHz);
    out.tag("data");
    out.u32(dataBytes);
    return out.bytes;
}

std::array<uint8_t, WAV_RF64_HEADER_BYTES>
wavHeaderWithRoomForRf64(uint32_t rateHz, uint64_t frames, uint64_t plainFrames) {
    const uint64_t dataBytes = frames * WAV_FRAME_BYTES;
    const uint64_t riffBytes = WAV_RF64_HEADER_BYTES - 8 + dataBytes;
    HeaderWriter<WAV_RF64_HEADER_BYTES> out;
    if (frames <= plainFrames) {
        out.tag("RIFF");
        out.u32(uint32_t(riffBytes));
        out.tag("WAVE");
        out.tag("JUNK");
        out.u32(28);
        out.at += 28; // zeros, where ds64 would go
        out.format(rateHz);
        out.tag("data");
        out.u32(uint32_t(dataBytes));
        return out.bytes;
    }
    // RF64: the 32-bit sizes say "see ds64", which holds them in 64 bits.
    out.tag("RF64");
    out.u32(0xFFFFFFFF);
    out.tag("WAVE");
    out.tag("ds64");
    out.u32(28);
    out.u64(riffBytes);
    out.u64(dataBytes);
    out.u64(frames); // the sample count: frames, as for the fact chunk
    out.u32(0);      // no table of other chunks' sizes
    out.format(rateHz);
    out.tag("data");
    out.u32(0xFFFFFFFF);
    return out.bytes;
}

} // namespace gf1
