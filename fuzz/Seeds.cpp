// The fixtures of the seed corpora: each tag and count form, loops, empty samples, every effect.
#include "fuzz/Seeds.h"

#include "support/DsmWriter.h"
#include "support/ModWriter.h"
#include "support/S3mWriter.h"
#include "support/StkWriter.h"

#include <algorithm>
#include <cstring>

namespace gf1 {

namespace {

using test::DsmWriter;
using test::ModWriter;

// Byte i is i * step cut to eight bits, so the data is the same on every run. With step 5, byte 51
// is 255 and byte 52 is 260, stored as 4.
std::vector<uint8_t> wave(size_t bytes, int step) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(int(i) * step);
    return data;
}

// Notes with every MOD effect and the E sub-effects, spread over two patterns.
ModWriter richMod() {
    // Patterns 0 and 1 carry the effects and pattern 2 a single cell. Samples 1, 2 and 4 have data
    // and sample 3 is left empty between them.
    ModWriter mod(4);
    mod.orders({0, 1, 0, 2});
    mod.sample(1, {.data = wave(64, 5),
                   .finetune = 3,
                   .volume = 48,
                   .loopStartBytes = 16,
                   .loopLengthBytes = 32});
    mod.sample(2, {.data = wave(32, 9), .finetune = 0x0D, .volume = 64});
    // A loop of 2 bytes is one word, which a MOD uses to say "no loop"; findSampleFault expects
    // the looped flag only above 2.
    mod.sample(4, {.data = wave(16, 17), .volume = 20, .loopLengthBytes = 2});
    static const int periods[] = {1712, 856, 428, 214, 113, 56, 0, 1000};
    // The parameter repeats the effect digit in both nibbles (effect 0xA gets 0xAA), so effects
    // that read the nibbles separately see two non-zero values.
    for (int effect = 0; effect < 16; ++effect)
        mod.cell(0, effect * 2, effect % 4, 1 + effect % 2, periods[effect % 8], effect,
                 effect * 0x11);
    // The sub-effect goes in the high nibble and 3 in the low one: sub 5 gives 0x53. Rows run from
    // 0 to 45 in steps of 3, clear of the jump cells at 62 and 63.
    for (int sub = 0; sub < 16; ++sub)
        mod.cell(1, sub * 3, sub % 4, 4, periods[sub % 8], 0xE, sub << 4 | 3);
    // The position jump names order 3, the last one, which holds pattern 2.
    mod.cell(1, 62, 0, 1, 428, 0xB, 3).cell(1, 63, 1, 2, 214, 0xD, 0x10);
    // Sample 31 is the highest number a MOD has and holds no data here; the speed effect comes
    // with parameter 0.
    mod.cell(2, 0, 0, 31, 428, 0xF, 0x00);
    return mod;
}

Seed mod(const std::string& name, const ModWriter& writer) {
    return {name + ".mod", writer.bytes()};
}

Seed dsm(const std::string& name, const DsmWriter& writer) {
    return {name + ".dsm", writer.bytes()};
}

} // namespace

std::vector<Seed> modSeeds() {
    std::vector<Seed> seeds;
    seeds.push_back(mod("rich-4ch", richMod()));
    for (const char* tag : {"M!K!", "FLT4", "4CHN"})
        seeds.push_back(
            mod(std::string("tag-") + tag, ModWriter(4).tag(tag).cell(0, 0, 3, 1, 428)));
    // The note sits on the last channel, so the far end of a row holds something and a wrong row
    // width would misplace it.
    for (int channels : {6, 8, 10, 16, 32})
        seeds.push_back(mod("channels-" + std::to_string(channels),
                            ModWriter(channels).cell(0, 1, channels - 1, 2, 214, 0xC, 0x20)));
    seeds.push_back(mod("tag-CD81", ModWriter(8).tag("CD81")));
    seeds.push_back(mod("tag-OKTA", ModWriter(8).tag("OKTA")));
    seeds.push_back(mod("tag-space-9CH", ModWriter(9).tag(" 9CH")));

    // Order 127 names pattern 3 although the played orders need only patterns 0 and 1. The loaded
    // song must still have four patterns, because findModelFault takes the highest of all 128
    // entries.
    ModWriter hidden(4);
    hidden.orders({0, 1}).order(127, 3).sample(2, {.data = wave(8, 1)});
    seeds.push_back(mod("order-127-unplayed", hidden));

    // Sample data lies back to back in the file, so the empty headers between samples 1, 3 and 31
    // must not move the read position. The four trailer bytes belong to no sample.
    ModWriter gaps(4);
    gaps.sample(1, {.data = wave(10, 3)}).sample(3, {.data = wave(6, 7), .loopLengthBytes = 4});
    gaps.sample(31, {.data = wave(4, 11)}).trailer({0xDE, 0xAD, 0xBE, 0xEF});
    seeds.push_back(mod("empty-samples-and-trailer", gaps));

    // All 128 order entries are in use, cycling through patterns 0 to 7, and the last row of
    // pattern 7 jumps back to order 0.
    ModWriter longest(4);
    std::vector<int> orders;
    for (int i = 0; i < 128; ++i)
        orders.push_back(i % 8);
    longest.orders(orders).cell(7, 63, 0, 1, 856, 0xB, 0);
    seeds.push_back(mod("songlength-128", longest));
    return seeds;
}

std::vector<Seed> dsmSeeds() {
    std::vector<Seed> seeds;
    DsmWriter rich(4, 3);
    // The pans 0 and 15 are the two ends of the range findModelFault accepts.
    rich.orders({0, 2, 1, 2}).masterVolume(80).headerExtra(7).pan(0, 0).pan(3, 15);
    rich.sample(
        1, {.data = wave(64, 3), .finetune = 2, .volume = 50, .loopStart = 8, .loopLength = 40});
    rich.sample(2,
                {.data = wave(48, 5), .width = 16, .volume = 64, .loopStart = 0, .loopLength = 48});
    rich.sample(3, {.data = wave(20, 13), .finetune = 15, .volume = 10});
    // every effect number the sequencer has, 0..0x2F, on notes across the period table
    for (int effect = 0; effect < 0x30; ++effect)
        rich.cell(effect % 3, effect % 64, effect % 4,
                  {uint8_t(1 + effect % 3), uint8_t(2 + 2 * (effect % 60)), uint8_t(effect),
                   uint8_t(effect * 0x0B)});
    seeds.push_back(dsm("rich-4ch", rich));

    seeds.push_back(dsm("one-channel", DsmWriter(1, 1).cell(0, 0, 0, {1, 50, 0x0C, 0x40})));
    seeds.push_back(dsm("channels-32", DsmWriter(32, 2).songLength(128)));
    // With no samples at all the sample array may be null, a case findModelFault and findCopyFault
    // both allow.
    seeds.push_back(dsm("no-samples", DsmWriter(4, 0).orders({0, 1})));

    // Every third sample has data, 1 to 40 bytes long, odd lengths included, and its loop spans
    // the whole of it. The one-byte loop of sample 1 is too short to count as a loop, while that
    // of sample 4 is long enough.
    DsmWriter many(2, 40);
    for (int k = 1; k <= 40; k += 3)
        many.sample(k, {.data = wave(size_t(k), k), .loopStart = 0, .loopLength = k});
    seeds.push_back(dsm("many-samples", many));
    return seeds;
}

// Every S3M command with and without a parameter, the volume column, cuts, 8- and 16-bit,
// signed and unsigned samples, loops, disabled and AdLib channels, skip and end orders.
std::vector<Seed> s3mSeeds() {
    using test::S3mCell;
    using test::s3mNote;
    using test::S3mWriter;
    std::vector<Seed> seeds;
    S3mWriter rich(6);
    // Bit 7 in 0x84 marks channel 4 as disabled; 20 lies in the AdLib range of channel settings,
    // 16 to 31.
    rich.channelSetting(4, 0x84).channelSetting(5, 20);
    // 254 is a skip marker and 255 the end marker, so the last entry lies behind the end of the
    // song.
    rich.orders({0, 254, 1, 0, 255, 1});
    rich.sample(1, {.data = wave(64, 5),
                    .volume = 48,
                    .c4Speed = 16726,
                    .looped = true,
                    .loopBegin = 8,
                    .loopEnd = 40,
                    .name = "loop"});
    rich.sample(2, {.data = wave(64, 9), .sixteenBit = true, .c4Speed = 44100});
    rich.sample(3, {.data = wave(16, 3), .type = 2});
    // Commands 1 to 26 stand for the letters A to Z. Each one is followed, a row down and a
    // channel along, by the same command with parameter 0 and no note or volume (0xFF in both).
    // Parameters wrap to a byte: command 14 gives 14 * 19 = 266, stored as 10.
    for (int cmd = 1; cmd <= 26; ++cmd) {
        const int row = cmd * 2;
        rich.cell(0, row, cmd % 4,
                  S3mCell{s3mNote(1 + cmd % 7, cmd % 12), uint8_t(1 + cmd % 2), uint8_t(cmd * 2),
                          uint8_t(cmd), uint8_t(cmd * 0x13)});
        rich.cell(0, row + 1, (cmd + 1) % 4, S3mCell{0xFF, 0, 0xFF, uint8_t(cmd), 0});
    }
    // Command 19 is S, whose high nibble selects a sub-command, so the loop covers all sixteen
    // with the value 2.
    for (int sub = 0; sub < 16; ++sub)
        rich.cell(1, sub * 3, sub % 4,
                  S3mCell{s3mNote(4, sub % 12), 1, 0xFF, 19, uint8_t(sub << 4 | 2)});
    // 0xFE is a note cut. The next cell has a sample and the top volume, 64, but no note.
    rich.cell(1, 60, 0, S3mCell{0xFE, 0, 0xFF, 0, 0}).cell(1, 61, 3, S3mCell{0xFF, 2, 64, 0, 0});
    seeds.push_back({"rich.s3m", rich.bytes()});

    S3mWriter wide(32);
    wide.signedSamples(true).stereo(false).speed(3).tempo(200).globalVolume(40);
    // S3M loops count frames: the 32 bytes are 16 frames of 16 bits, so loopEnd 16 is exactly the
    // end of the sample.
    wide.sample(
        1,
        {.data = wave(32, 7), .sixteenBit = true, .looped = true, .loopBegin = 2, .loopEnd = 16});
    for (int c = 0; c < 32; ++c)
        wide.cell(0, c, c, S3mCell{s3mNote(4, c % 12), 1, 0xFF, 0, 0});
    seeds.push_back({"channels-32-signed-mono.s3m", wide.bytes()});

    // Bit 0x20 marks a pan entry as set and the low nibble is the position: channel 4 gets 20 % 16
    // = 4, stored as 0x24.
    std::array<uint8_t, 32> pans{};
    for (size_t c = 0; c < pans.size(); ++c)
        pans[c] = uint8_t(0x20 | (c * 5) % 16);
    S3mWriter panned(4);
    panned.panTable(pans).version(0x1300).flags(0x50).cell(0, 0, 3,
                                                           S3mCell{s3mNote(4, 0), 1, 0xFF, 0, 0});
    panned.sample(1, {.data = wave(8, 1)});
    seeds.push_back({"pans-old-version.s3m", panned.bytes()});
    return seeds;
}

std::vector<Seed> stkSeeds() {
    std::vector<Seed> seeds;
    ModWriter song(4);
    song.orders({0, 1, 0}).sample(
        1, {.data = wave(64, 5), .volume = 48, .loopStartBytes = 16, .loopLengthBytes = 32});
    song.sample(15, {.data = wave(16, 3)});
    static const int periods[] = {856, 428, 214, 113};
    // Even effects go to pattern 0 with sample 1, odd ones to pattern 1 with sample 15, the
    // highest number this format has.
    for (int effect = 0; effect < 16; ++effect)
        song.cell(effect % 2, effect * 3, effect % 4, 1 + (effect % 2) * 14, periods[effect % 4],
                  effect, effect * 0x11);
    seeds.push_back({"rich.stk", test::soundtrackerBytes(song)});
    return seeds;
}

std::vector<Seed> deviceSeeds() {
    std::vector<Seed> seeds;
    // The rich MOD at speed 2, so that a second and a half of play reaches most of its rows.
    ModWriter quick = richMod();
    quick.cell(0, 0, 3, 0, 0, 0xF, 2);
    seeds.push_back(mod("rich-4ch-speed2", quick));

    // 16-bit voices at once, with long, short and tiny loops, then a DSM effect on every row.
    DsmWriter voices(4, 4);
    voices.orders({0, 1});
    voices.sample(1, {.data = wave(512, 3), .width = 16, .loopStart = 64, .loopLength = 448});
    voices.sample(2, {.data = wave(256, 7), .width = 16, .volume = 48});
    // The loop covers the last four bytes, 60 to 63, which is only two 16-bit frames.
    voices.sample(3, {.data = wave(64, 11), .width = 16, .loopStart = 60, .loopLength = 4});
    voices.sample(4, {.data = wave(128, 5), .volume = 40, .loopStart = 0, .loopLength = 128});
    for (int channel = 0; channel < 4; ++channel)
        voices.cell(0, 0, channel, {uint8_t(1 + channel), uint8_t(40 + 8 * channel), 0, 0});
    // Channel 0 gets its sample 1 and note 40 again, now with the speed effect beside them.
    voices.cell(0, 0, 0, {1, 40, 0x0F, 2}); // speed 2
    int row = 1;
    // A skipped effect moves on to the next number without using up a row. The 63 cells therefore
    // cover all 45 remaining effects and then repeat some. Cells land on even rows of two
    // patterns: row 33 becomes pattern 1, row 2.
    for (int effect = 0x11; row < 64; effect = (effect + 1) % 0x30) {
        if (effect == 0x0B || effect == 0x0D || effect == 0x0F) continue; // no jumps away
        voices.cell(row / 32, row % 32 * 2, row % 4,
                    {uint8_t(1 + row % 4), uint8_t(2 + 2 * (row * 7 % 60)), uint8_t(effect),
                     uint8_t(row * 0x13)});
        ++row;
    }
    seeds.push_back(dsm("sixteen-bit-voices", voices));
    return seeds;
}

// Copies everything before the sample data, then rewrites each sample's length and loop words in
// the copy while appending the shortened data. Positions in `mod` follow the old lengths and the
// output follows the new ones.
std::vector<uint8_t> withShortSamples(const std::vector<uint8_t>& mod, uint32_t maxSampleBytes) {
    constexpr size_t HEADER_BYTES = 30, SAMPLES = 31;
    if (mod.size() < ModWriter::patternsOffset) return {};
    const char* tag = reinterpret_cast<const char*>(&mod[ModWriter::tagOffset]);
    int channels = 0;
    for (const char* four : {"M.K.", "M!K!", "FLT4", "4CHN"})
        if (std::memcmp(tag, four, 4) == 0) channels = 4;
    if (std::memcmp(tag, "6CHN", 4) == 0) channels = 6;
    if (std::memcmp(tag, "8CHN", 4) == 0) channels = 8;
    if (channels == 0) return {};

    const uint8_t* orders = &mod[ModWriter::ordersOffset];
    // The highest of all 128 entries counts, played or not, since the file stores patterns for
    // those too. A pattern takes 64 rows of 4 bytes per channel, hence the 256 below.
    const size_t patterns = size_t(*std::max_element(orders, orders + 128)) + 1;
    size_t from = ModWriter::patternsOffset + patterns * size_t(channels) * 256;
    if (mod.size() < from) return {};
    std::vector<uint8_t> out(mod.begin(), mod.begin() + long(from));
    // Header sizes are big-endian counts of 2-byte words: bytes 0x00 0x10 mean 16 words, returned
    // as 32 bytes. setWord is the inverse and needs an even number.
    auto word = [&out](size_t at) { return uint32_t(out[at] << 8 | out[at + 1]) * 2; };
    auto setWord = [&out](size_t at, uint32_t bytes) {
        out[at] = uint8_t(bytes / 2 >> 8);
        out[at + 1] = uint8_t(bytes / 2);
    };
    for (size_t k = 0; k < SAMPLES; ++k) {
        const size_t header = ModWriter::sampleHeadersOffset + k * HEADER_BYTES;
        const uint32_t length = word(header + 22);
        // An odd limit is rounded down, as the header can't express it: 255 keeps 254 bytes.
        const uint32_t kept = std::min(length, maxSampleBytes & ~uint32_t(1));
        const uint32_t loopStart = std::min(word(header + 26), kept);
        setWord(header + 22, kept);
        setWord(header + 26, loopStart);
        // The loop is cut to what remains after its start. With 256 bytes kept, a loop at 200 of
        // length 600 becomes 200 and 56; one starting at 400 becomes 256 and 0.
        setWord(header + 28, std::min(word(header + 28), kept - loopStart));
        // Whatever of the data the file still holds; a short file stays short.
        const size_t available = from < mod.size() ? std::min<size_t>(kept, mod.size() - from) : 0;
        out.insert(out.end(), mod.begin() + long(from), mod.begin() + long(from + available));
        // Advances by the original length, not the kept one, because the next sample in the input
        // starts after the uncut data.
        from += length;
    }
    return out;
}

} // namespace gf1
