// Terminal bytes to PC key codes: arrows in both cursor modes, lone Esc, keys read together.
#include "platform/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gf1 {
namespace {

std::vector<int> decode(const std::string& bytes, bool settle = true) {
    KeyDecoder decoder;
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), 1000);
    if (settle) decoder.flush(2000);
    std::vector<int> keys;
    while (decoder.hasKey())
        keys.push_back(decoder.nextKey());
    return keys;
}

TEST(KeyDecoder, SequencesBecomePrefixAndScanCode) {
    constexpr int P = KeyDecoder::EXTENDED_PREFIX;
    struct Case {
        std::string bytes;
        std::vector<int> keys;
    } cases[] = {
        {"+", {43}},
        {"+-+", {43, 45, 43}},
        {"\x1b[D", {P, 75}},
        {"\x1bOD", {P, 75}},
        {"\x1b[C", {P, 77}},
        {"\x1bOC", {P, 77}},
        {"\x1b", {27}},
        {"\x1b\x1b[D", {27, P, 75}},
        {"\x1b+", {27, 43}},
        {"\x1b[1;5D+", {P, 75, 43}}, // a modifier parameter still ends at the final byte
        {"\x1b[3~K", {75}},          // sequences of other keys are dropped whole
        {"KM", {75, 77}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes), c.keys) << c.bytes.size();
}

TEST(KeyDecoder, EscWaitsForTheRestOfASequence) {
    KeyDecoder decoder;
    const uint8_t esc = 27, rest[] = {'[', 'C'};
    decoder.feed(&esc, 1, 100);
    decoder.flush(110);
    EXPECT_FALSE(decoder.hasKey()); // could still be an arrow key
    decoder.feed(rest, 2, 115);
    EXPECT_EQ(decoder.nextKey(), KeyDecoder::EXTENDED_PREFIX);
    EXPECT_EQ(decoder.nextKey(), 77);

    decoder.feed(&esc, 1, 200);
    decoder.flush(240);
    EXPECT_EQ(decoder.nextKey(), 27);
    decoder.feed(&esc, 1, 300);
    decoder.finish();
    EXPECT_EQ(decoder.nextKey(), 27);
}

} // namespace
} // namespace gf1
