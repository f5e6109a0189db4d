// Writes the modules the end-to-end tests play: make_fixture OUT_DIR.
//   steady.mod: three positions of one held tone at speed 31, so a row lasts 620 ms and the
//   position only moves when a key moves it.
//   tremolo.mod: the same tone with a light tremolo on every row. The master volume reaches
//   a voice only when the channel's volume changes, which the tremolo does on every tick, so
//   a volume key is heard within a tick.
//   short.mod: the tone for one pattern at speed 2, a song of 2.68 s that ends.
//   steady.stk: steady.mod as a 15-sample MOD; steady.dsm: the tone held in a DSM song.
#include "support/DsmWriter.h"
#include "support/ModWriter.h"
#include "support/StkWriter.h"
#include "support/TempFile.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int PERIOD_C2 = 428; // Amiga period of C-2
constexpr int EFFECT_TREMOLO = 0x07;
constexpr int EFFECT_SPEED = 0x0F;

std::vector<uint8_t> sineCycle(int samples, int amplitude) {
    auto data = std::vector<uint8_t>(size_t(samples));
    for (int i = 0; i < samples; ++i)
        data[size_t(i)] =
            uint8_t(int8_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / samples))));
    return data;
}

gf1::test::ModWriter steadyWriter(bool tremolo) {
    gf1::test::ModWriter mod(4);
    gf1::test::ModSampleData tone;
    tone.data = sineCycle(32, 100);
    tone.loopStartBytes = 0;
    tone.loopLengthBytes = 32;
    mod.sample(1, tone).orders({0, 1, 2});
    for (int pattern = 0; pattern < 3; ++pattern) {
        mod.cell(pattern, 0, 0, 1, PERIOD_C2);
        mod.cell(pattern, 0, 1, 0, 0, EFFECT_SPEED, 0x1F);
        for (int row = 0; tremolo && row < 64; ++row)
            mod.cell(pattern, row, 0, row == 0 ? 1 : 0, row == 0 ? PERIOD_C2 : 0, EFFECT_TREMOLO,
                     0x82); // speed 8, depth 2: under 1 dB of wobble
    }
    return mod;
}

std::vector<uint8_t> steadyModule(bool tremolo) {
    return steadyWriter(tremolo).bytes();
}

std::vector<uint8_t> steadyDsm() {
    gf1::test::DsmWriter dsm(4, 1);
    gf1::test::DsmSampleData tone;
    tone.data = sineCycle(32, 100);
    tone.loopLength = 32;
    dsm.sample(1, tone).orders({0});
    dsm.cell(0, 0, 0, gf1::PatternCell{1, 2 * (24 + 1), 0, 0});
    dsm.cell(0, 0, 1, gf1::PatternCell{0, 0, EFFECT_SPEED, 0x1F});
    return dsm.bytes();
}

std::vector<uint8_t> shortModule() {
    gf1::test::ModWriter mod(4);
    gf1::test::ModSampleData tone;
    tone.data = sineCycle(32, 100);
    tone.loopStartBytes = 0;
    tone.loopLengthBytes = 32;
    mod.sample(1, tone).orders({0});
    mod.cell(0, 0, 0, 1, PERIOD_C2);
    mod.cell(0, 0, 1, 0, 0, EFFECT_SPEED, 0x02);
    return mod.bytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fixture OUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    if (!gf1::test::writeWholeFile(dir + "/steady.mod", steadyModule(false)) ||
        !gf1::test::writeWholeFile(dir + "/tremolo.mod", steadyModule(true)) ||
        !gf1::test::writeWholeFile(dir + "/short.mod", shortModule()) ||
        !gf1::test::writeWholeFile(dir + "/steady.stk",
                                   gf1::test::soundtrackerBytes(steadyWriter(false))) ||
        !gf1::test::writeWholeFile(dir + "/steady.dsm", steadyDsm())) {
        std::fprintf(stderr, "make_fixture: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
