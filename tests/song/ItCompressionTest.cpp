// The IT2.14 and IT2.15 decoders on blocks worked out bit by bit from the format's rules, its
// failures, and the fixture writer's encoder taken back through the decoder.
#include "song/ItSampleCompression.h"
#include "support/ItWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace gf1::test {
namespace {

// An 8-bit block, written out code by code (bits are read from the lowest of each byte up):
//   width 9, 0x005   bit 8 clear: the value 5                       -> 5
//   width 9, 0x102   bit 8 set: new width (0x102 + 1) & 0xFF = 3
//   width 3, 0b110   not the change code 0b100: -2                  -> 3
//   width 3, 0b100   change; the next 3 bits 0b110 give 6 + 1 = 7, and 7 >= 3 means width 8
//   width 8, 0x7B    the change codes are 0x7C..0x83 (border 0xFF >> 1 - 4 = 0x7B): +123 -> 126
//   width 8, 0x84    past them: -124                                -> 2
//   width 8, 0x7C    change to 0x7C - 0x7B = 1
//   width 1, 0       the value 0                                    -> 2
// 52 bits in 7 bytes, after the block's byte count.
const std::vector<uint8_t> block8 = {0x07, 0x00, 0x05, 0x04, 0x9A, 0xDE, 0x23, 0xE4, 0x03};

// A 16-bit block:
//   width 17, 0x00123  bit 16 clear: 0x123 = 291                    -> 291
//   width 17, 0x1000B  new width (0x1000B + 1) & 0xFF = 12
//   width 12, 0xC18    the change codes are 0x7F8..0x807 (0xFFFF >> 5 - 8 = 0x7F7): -1000 -> -709
//   width 12, 0x7FB    change to 0x7FB - 0x7F7 = 4, below 12 so 4
//   width 4,  0b0111   not the change code 0b1000: +7               -> -702
//   width 4,  0b1000   change; the next 4 bits 0b1111 give 16, and 16 >= 4 means width 17
//   width 17, 0x0FFFF  bit 16 clear: 0xFFFF = -1                    -> -703
// 87 bits in 11 bytes.
const std::vector<uint8_t> block16 = {0x0B, 0x00, 0x23, 0x01, 0x16, 0x00, 0x62,
                                      0xF0, 0xFE, 0x1D, 0xFE, 0xFF, 0x3F};

std::vector<uint8_t> decode(const std::vector<uint8_t>& data, uint32_t frames,
                            ItPackedFormat format, ItUnpackResult expected,
                            size_t* used = nullptr) {
    std::vector<uint8_t> out(size_t(frames) * (format.sixteenBit ? 2 : 1) + 1, 0xEE);
    size_t taken = 0;
    EXPECT_EQ(unpackItSample(data.data(), data.size(), frames, format, out.data(), taken),
              expected);
    EXPECT_EQ(out.back(), 0xEE); // nothing past the frames asked for
    out.pop_back();
    if (used != nullptr) *used = taken;
    return out;
}

std::vector<int> frames16(const std::vector<uint8_t>& bytes) {
    std::vector<int> values;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        values.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
    return values;
}

TEST(ItCompression, EightBitBlockDecodesToTheWorkedValues) {
    size_t used = 0;
    const std::vector<uint8_t> single = decode(block8, 5, {}, ItUnpackResult::Ok, &used);
    EXPECT_EQ(single, (std::vector<uint8_t>{5, 3, 126, 2, 2}));
    EXPECT_EQ(used, block8.size());
    // IT2.15 sums the same codes twice: 5, 8, 134 (-122 in 8 bits), -120, -118
    const std::vector<uint8_t> twice = decode(block8, 5, {false, true}, ItUnpackResult::Ok);
    EXPECT_EQ(twice, (std::vector<uint8_t>{5, 8, 0x86, 0x88, 0x8A}));
}

TEST(ItCompression, SixteenBitBlockDecodesToTheWorkedValues) {
    size_t used = 0;
    const std::vector<uint8_t> single =
        decode(block16, 4, {true, false}, ItUnpackResult::Ok, &used);
    EXPECT_EQ(frames16(single), (std::vector<int>{291, -709, -702, -703}));
    EXPECT_EQ(used, block16.size());
    // 291, -418, -1120, -1823
    const std::vector<uint8_t> twice = decode(block16, 4, {true, true}, ItUnpackResult::Ok);
    EXPECT_EQ(frames16(twice), (std::vector<int>{291, -418, -1120, -1823}));
}

// A whole 8-bit block of 0x8000 frames: 0x001 at width 9 (the value 1), 0x100 (to width 1),
// then 0x7FFF one-bit zeros. 9 + 9 + 32767 bits: 4099 bytes.
std::vector<uint8_t> fullBlock8() {
    std::vector<uint8_t> bits((18 + 0x7FFF + 7) / 8, 0);
    bits[0] = 0x01; // bit 0: the 1 of 0x001
    bits[2] = 0x02; // stream bit 17: bit 8 of 0x100
    std::vector<uint8_t> data(2 + bits.size());
    data[0] = uint8_t(bits.size());
    data[1] = uint8_t(bits.size() >> 8);
    std::copy(bits.begin(), bits.end(), data.begin() + 2);
    return data;
}

TEST(ItCompression, EveryBlockStartsAfresh) {
    // The second block, one frame, starts at width 9 with its sum at 0 again: 0x007 gives 7.
    std::vector<uint8_t> data = fullBlock8();
    data.insert(data.end(), {0x02, 0x00, 0x07, 0x00});
    size_t used = 0;
    std::vector<uint8_t> out = decode(data, 0x8001, {}, ItUnpackResult::Ok, &used);
    EXPECT_EQ(used, data.size());
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[0x7FFF], 1);
    EXPECT_EQ(out[0x8000], 7); // not 8
}

TEST(ItCompression, BrokenAndShortBlocks) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        uint32_t frames;
        bool sixteenBit;
        ItUnpackResult result;
    } cases[] = {
        {"bits end before the frames", {0x01, 0x00, 0x05}, 1, false, ItUnpackResult::Broken},
        {"width 0", {0x02, 0x00, 0xFF, 0x01}, 1, false, ItUnpackResult::Broken},  // 0x1FF
        {"width 10", {0x02, 0x00, 0x09, 0x01}, 1, false, ItUnpackResult::Broken}, // 0x109
        {"width 18", {0x03, 0x00, 0x11, 0x00, 0x01}, 1, true, ItUnpackResult::Broken},
        {"no byte count", {0x07}, 1, false, ItUnpackResult::CutShort},
        {"count past the data", {0x08, 0x00, 0x05, 0x04}, 1, false, ItUnpackResult::CutShort},
        {"second block missing", fullBlock8(), 0x8001, false, ItUnpackResult::CutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        decode(c.data, c.frames, {c.sixteenBit, false}, c.result);
    }
    EXPECT_FALSE(itPackedBlockCanHold(4095, 0x8000));
    EXPECT_TRUE(itPackedBlockCanHold(4096, 0x8000));
}

TEST(ItCompression, TheWritersCodingDecodesBack) {
    std::mt19937 random(7);
    for (bool wide : {false, true}) {
        for (bool twice : {false, true}) {
            SCOPED_TRACE(std::to_string(wide) + std::to_string(twice));
            // Smooth stretches, jumps of every size and the extremes, over three blocks.
            std::vector<int> values;
            const int top = wide ? 32767 : 127, bottom = wide ? -32768 : -128;
            int v = 0;
            for (int i = 0; i < 0x8000 * 2 + 77; ++i) {
                const int scale = 1 << (i / 300 % (wide ? 16 : 8));
                v = std::clamp(v + int(random() % uint32_t(2 * scale + 1)) - scale, bottom, top);
                values.push_back(i % 5000 == 17 ? top : i % 5000 == 18 ? bottom : v);
            }
            const std::vector<uint8_t> packed = ItWriter::compress(values, wide, twice);
            size_t used = 0;
            std::vector<uint8_t> out =
                decode(packed, uint32_t(values.size()), {wide, twice}, ItUnpackResult::Ok, &used);
            EXPECT_EQ(used, packed.size());
            for (size_t i = 0; i < values.size(); ++i) {
                const int got = wide ? int16_t(out[2 * i] | out[2 * i + 1] << 8) : int8_t(out[i]);
                ASSERT_EQ(got, values[i]) << "frame " << i;
            }
        }
    }
}

} // namespace
} // namespace gf1::test
