// The module formats gf1play does not play, each known by its signature; text that begins like
// one is not taken for it.
#include "song/UnplayedFormats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gf1::test {
namespace {

struct Mark {
    size_t at;
    std::string bytes;
};

std::string formatOf(const std::vector<Mark>& marks, char fill = '\0') {
    std::vector<uint8_t> file(2000, uint8_t(fill));
    for (const Mark& mark : marks)
        std::copy(mark.bytes.begin(), mark.bytes.end(), file.begin() + std::ptrdiff_t(mark.at));
    const char* name = unplayedFormatOf(file.data(), file.size());
    return name != nullptr ? name : "none";
}

TEST(UnplayedFormats, EachByItsSignature) {
    using namespace std::string_literals;
    const std::string header669 = "\x05\x03\x00"s; // 5 samples, 3 patterns, loop order 0
    const std::string tempos = "\x06\x06\x04"s, breaks = "\x3F\x3F\x20"s;
    struct Case {
        std::vector<Mark> marks;
        const char* name;
    } cases[] = {
        {{{0, "MTM\x10"}}, "a MultiTracker module (MTM)"},
        {{{0, "if"}, {0x6E, header669}, {0xF1, tempos}, {0x171, breaks}},
         "a Composer 669 module (669)"},
        {{{0, "JN"}, {0x6E, header669}, {0xF1, tempos}, {0x171, breaks}},
         "an Extended 669 module (669)"},
        {{{0, "MAS_UTrack_V004"}}, "an UltraTracker module (ULT)"},
        {{{0, "FAR\xFE"}}, "a Farandole Composer module (FAR)"},
        {{{0, "MMD0"}}, "a MED module (MMD0)"},
        {{{0, "MMD3"}}, "an OctaMED module (MMD3)"},
        {{{0x2C, "PTMF"}}, "a Poly Tracker module (PTM)"},
        {{{0, "OKTASONG"}}, "an Oktalyzer module (OKT)"},
        {{{0, "AMF\x0E"}}, "a DSMI module (AMF)"},
        {{{0, "ASYLUM Music Format V1.0"}}, "an Asylum module (AMF)"},
        {{{0, "DDMF"}}, "an X-Tracker module (DMF)"},
        {{{0, "DMDL"}}, "a DigiTrakker module (MDL)"},
        {{{20, "!Scream!\x1A\x02"}}, "a Scream Tracker 2 module (STM)"},
        {{{0, "GDM\xFE"}}, "a General DigiMusic module (GDM)"},
        {{{0x3C, "IM10"}}, "an Imago Orpheus module (IMF)"},
        {{{0, "DBM0"}}, "a DigiBooster Pro module (DBM)"},
        {{{0, "DIGI Booster module"s + '\0'}}, "a DigiBooster module (DIGI)"},
        {{{0, "MT20"}}, "a MadTracker 2 module (MT2)"},
        {{{0, "PSM\xFE"}}, "an Epic MegaGames MASI module (PSM)"},
        {{{0, "PSM "}, {8, "FILE"}}, "an Epic MegaGames MASI module (PSM)"},
        {{{0, "AMShdr\x1A"}}, "a Velvet Studio module (AMS)"},
        {{{0, "MO3\x05"}}, "an MO3 module (compressed)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatOf(c.marks), c.name) << c.marks[0].bytes;
}

TEST(UnplayedFormats, TextIsNone) {
    EXPECT_EQ(formatOf({{0, "if [ -f tune.mod ]; then play 669 tunes 1 2 3"}}, ' '), "none");
    EXPECT_EQ(formatOf({{0, "AMF notes"}}, ' '), "none");
    EXPECT_EQ(formatOf({{0, "MTM\nlist of modules"}}, ' '), "none");
    EXPECT_EQ(formatOf({{0, "PSM - a readme"}}, ' '), "none");
    EXPECT_EQ(formatOf({}), "none");
    EXPECT_EQ(unplayedFormatOf(reinterpret_cast<const uint8_t*>("MMD"), 3), nullptr);
}

} // namespace
} // namespace gf1::test
