// Writes the modules the DOS tests play that the corpus has none of: make_dos_fixtures OUT_DIR.
//   DSM16.DSM: a 16-bit DSM of 4 panned channels, a melody and a bass line, over 10 s long.
//   BIG600.MOD: 600 KB of samples, more than the conventional memory left above the program,
//   so its last samples live in XMS; each sample is played in turn.
//   HUGE.MOD: 1.2 MB of samples, more than the card's 1 MB.
//   TEMPO.MOD: a click on every row and a new tempo every fourth, across tempo 125 both ways,
//   within either timer's tempos and twice on successive rows.
#include "support/DsmWriter.h"
#include "support/ModWriter.h"
#include "support/TempFile.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int EFFECT_SPEED = 0x0F;

// A tone of `cycles` periods of `period` frames with a decay, as 16-bit little-endian bytes.
std::vector<uint8_t> tone16(int frames, int period, double harmonics) {
    std::vector<uint8_t> data;
    for (int i = 0; i < frames; ++i) {
        const double phase = 2 * std::numbers::pi * i / period;
        const double decay = std::exp(-3.0 * i / frames);
        const double v = decay * (std::sin(phase) + harmonics * std::sin(3 * phase) / 3);
        const int16_t s = int16_t(std::lround(20000 * v));
        data.push_back(uint8_t(uint16_t(s) & 0xFF));
        data.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return data;
}

std::vector<uint8_t> dsm16() {
    gf1::test::DsmWriter dsm(4, 2);
    gf1::test::DsmSampleData lead;
    lead.width = 16;
    lead.data = tone16(8000, 50, 0.6);
    gf1::test::DsmSampleData bass;
    bass.width = 16;
    bass.data = tone16(16000, 200, 0.2);
    dsm.sample(1, lead).sample(2, bass).orders({0, 1, 0, 1});
    dsm.pan(0, 0x20).pan(1, 0x60).pan(2, 0xA0).pan(3, 0xE0);
    const int melody[] = {13, 17, 20, 25, 20, 17, 15, 22};
    for (int pattern = 0; pattern < 2; ++pattern)
        for (int row = 0; row < 64; row += 2) {
            const int column = melody[(row / 2 + pattern * 3) % 8];
            dsm.cell(pattern, row, row % 4 == 0 ? 0 : 1, {1, uint8_t(2 * (column + 1)), 0, 0});
            if (row % 8 == 0)
                dsm.cell(pattern, row, 2 + (row / 8) % 2,
                         {2, uint8_t(2 * (1 + (row % 16 == 0 ? 1 : 6))), 0, 0});
        }
    return dsm.bytes();
}

// Samples of 120,000 bytes each (the MOD limit is 131,070), a note of each in turn.
std::vector<uint8_t> bigMod(int samples) {
    gf1::test::ModWriter mod(4);
    for (int n = 1; n <= samples; ++n) {
        gf1::test::ModSampleData sample;
        sample.data.resize(120000);
        for (size_t i = 0; i < sample.data.size(); ++i)
            sample.data[i] = uint8_t(
                int8_t(std::lround(90 * std::sin(2 * std::numbers::pi * double(i) / (20 + 4 * n)) *
                                   std::exp(-2.0 * double(i) / double(sample.data.size())))));
        mod.sample(n, sample);
    }
    mod.orders({0});
    mod.cell(0, 0, 1, 0, 0, EFFECT_SPEED, 3);
    for (int row = 0; row < 64; row += 4)
        mod.cell(0, row, (row / 4) % 4, 1 + (row / 4) % samples, 428);
    return mod.bytes();
}

// Rows of clicks whose times show each tick's length: the tempo changes on rows 0, 4, 8, ...
// (and on the row after 0x90 and 0xFF), two octaves apart so that each click stands out.
std::vector<uint8_t> tempoMod() {
    gf1::test::ModWriter mod(4);
    gf1::test::ModSampleData click;
    for (int i = 0; i < 1200; ++i)
        click.data.push_back(uint8_t(int8_t(
            std::lround(110 * std::exp(-i / 150.0) * std::sin(2 * std::numbers::pi * i / 12.0)))));
    mod.sample(1, click).orders({0, 1});
    const int tempos[] = {124, 150, 136, 64, 100, 0x90, 255, 200, 90,  180, 33, 0xFF, 140, 96,
                          125, 176, 80,  97, 135, 110,  160, 48,  128, 240, 70, 112,  125};
    int row = 0;
    for (int tempo : tempos) {
        mod.cell(row / 64, row % 64, 1, 0, 0, EFFECT_SPEED, tempo);
        row += tempo == 0x90 || tempo == 0xFF ? 1 : 4;
    }
    for (int r = 0; r < 128; ++r)
        mod.cell(r / 64, r % 64, 0, 1, r % 2 == 0 ? 428 : 214);
    return mod.bytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dos_fixtures OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = gf1::test::writeWholeFile(dir + "/DSM16.DSM", dsm16()) &&
                    gf1::test::writeWholeFile(dir + "/BIG600.MOD", bigMod(5)) &&
                    gf1::test::writeWholeFile(dir + "/HUGE.MOD", bigMod(10)) &&
                    gf1::test::writeWholeFile(dir + "/TEMPO.MOD", tempoMod());
    return ok ? 0 : 1;
}
