// The IT2.14 bit stream: each block starts with a 16-bit byte count, then values of `width`
// bits read from the lowest bit of each byte up. The width starts one above the sample size
// (9 or 17); three kinds of code change it by width range, any other value is a delta. IT2.15
// integrates the deltas twice. Width and accumulators start afresh in every block.
#include "song/ItSampleCompression.h"

#include "song/FileReader.h"

namespace gf1 {

namespace {

class BitStream {
public:
    BitStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next `count` bits (1..17), lowest first; false when the stream ends first.
    bool read(int count, uint32_t& value) {
        while (held_ < count) {
            if (at_ == size_) return false;
            bits_ |= uint64_t(data_[at_++]) << held_;
            held_ += 8;
        }
        value = uint32_t(bits_ & ((uint64_t(1) << count) - 1));
        bits_ >>= count;
        held_ -= count;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    uint64_t bits_ = 0;
    int held_ = 0;
};

// The parameters of one sample size.
struct Widths {
    int top;        // the starting width, which carries a whole value after a flag bit
    int changeBits; // the bits of a new width in the narrowest codes
    uint32_t mask;  // the value bits
    uint32_t span;  // the codes of a width change around the middle of the medium widths
};

constexpr Widths widths8 = {9, 3, 0xFF, 8};
constexpr Widths widths16 = {17, 4, 0xFFFF, 16};

int32_t signExtend(uint32_t value, int bits) {
    const uint32_t sign = uint32_t(1) << (bits - 1);
    return int32_t((value ^ sign) - sign);
}

// A new width w of 1..top: the current width itself is never coded, so w >= width means w + 1.
int changedWidth(uint32_t coded, int width) {
    const int w = int(coded);
    return w < width ? w : w + 1;
}

ItUnpackResult unpackBlock(const uint8_t* bits, size_t bytes, uint32_t frames,
                           ItPackedFormat format, uint8_t* out) {
    const Widths& k = format.sixteenBit ? widths16 : widths8;
    BitStream stream(bits, bytes);
    int width = k.top;
    uint32_t d1 = 0, d2 = 0; // wrapping at the sample size when stored
    for (uint32_t i = 0; i < frames;) {
        uint32_t v = 0;
        if (!stream.read(width, v)) return ItUnpackResult::Broken;
        if (width < 7) {
            if (v == uint32_t(1) << (width - 1)) {
                uint32_t coded = 0;
                if (!stream.read(k.changeBits, coded)) return ItUnpackResult::Broken;
                width = changedWidth(coded + 1, width);
                continue;
            }
        } else if (width < k.top) {
            const uint32_t border = (k.mask >> (k.top - width)) - k.span / 2;
            if (v > border && v <= border + k.span) {
                width = changedWidth(v - border, width);
                continue;
            }
        } else if ((v & (k.mask + 1)) != 0) {
            width = int((v + 1) & 0xFF);
            if (width == 0 || width > k.top) return ItUnpackResult::Broken;
            continue;
        }
        const int valueBits = width < k.top ? width : k.top - 1;
        d1 += uint32_t(signExtend(v & k.mask, valueBits));
        d2 += d1;
        const uint32_t sample = format.doubleDelta ? d2 : d1;
        if (format.sixteenBit) {
            out[2 * i] = uint8_t(sample);
            out[2 * i + 1] = uint8_t(sample >> 8);
        } else {
            out[i] = uint8_t(sample);
        }
        ++i;
    }
    return ItUnpackResult::Ok;
}

} // namespace

ItUnpackResult unpackItSample(const uint8_t* data, size_t size, uint32_t frames,
                              ItPackedFormat format, uint8_t* out, size_t& used) {
    const uint32_t perBlock = itPackedBlockFrames(format.sixteenBit);
    const size_t frameBytes = format.sixteenBit ? 2 : 1;
    used = 0;
    for (uint32_t done = 0; done < frames;) {
        if (size - used < 2) return ItUnpackResult::CutShort;
        const size_t bytes = littleEndian16(data + used);
        if (size - used - 2 < bytes) return ItUnpackResult::CutShort;
        const uint32_t count = frames - done < perBlock ? frames - done : perBlock;
        const ItUnpackResult result =
            unpackBlock(data + used + 2, bytes, count, format, out + done * frameBytes);
        used += 2 + bytes;
        if (result != ItUnpackResult::Ok) return result;
        done += count;
    }
    return ItUnpackResult::Ok;
}

} // namespace gf1
