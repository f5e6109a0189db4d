// An unlooped sample that ends on a loud byte: once it has played, the voice outputs nothing,
// in every format and at both widths, also at steps of several frames of data per output frame
// (the corpus plays 16-bit data at up to 5 and 8-bit at up to 4.5).
#include "CardRig.h"
#include "SongRender.h"
#include "Songs.h"

#include "support/DsmWriter.h"
#include "support/S3mWriter.h"
#include "support/XmWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace gf1::test {
namespace {

constexpr int FRAMES = 2000;   // of the sample: about 0.25 s at the notes below
constexpr int LEVEL8 = 100;    // every frame, the last included
constexpr int LEVEL16 = 25600; // the same in 16 bits

struct EndCase {
    const char* name;
    std::function<Loaded()> load;
};

// Signed frames as little-endian bytes of the given width, offset by `bias` (S3M: unsigned).
std::vector<uint8_t> frames(bool sixteenBit, int bias = 0) {
    std::vector<uint8_t> data;
    for (int i = 0; i < FRAMES; ++i) {
        if (sixteenBit) {
            const uint16_t v = uint16_t(LEVEL16 + bias * 256);
            data.push_back(uint8_t(v)), data.push_back(uint8_t(v >> 8));
        } else {
            data.push_back(uint8_t(LEVEL8 + bias));
        }
    }
    return data;
}

Loaded modSong() {
    ModWriter mod(4);
    mod.sample(1, {.data = frames(false)});
    mod.cell(0, 0, 0, 1, 428).cell(0, 40, 0, 0, 0, 0xC, 20); // a later volume change
    return mustLoad(mod);
}

Loaded dsmSong(bool sixteenBit) {
    DsmWriter dsm(4, 1);
    dsm.sample(1, {.data = frames(sixteenBit), .width = sixteenBit ? 16 : 8});
    dsm.orders({0}).cell(0, 0, 0, {1, uint8_t(2 * 25), 0, 0});
    return loadDsm(dsm);
}

// octave 7 at a C-4 of 44100 Hz: 8 frames of data per frame of the card
Loaded s3mSong(bool sixteenBit, int octave = 4) {
    S3mWriter s3m(1);
    s3m.sample(1, {.data = frames(sixteenBit, 0x80),
                   .sixteenBit = sixteenBit,
                   .c4Speed = octave == 4 ? 8363u : 44100u});
    s3m.cell(0, 0, 0, {s3mNote(octave, 0), 1, S3M_NO_VOLUME, 0, 0});
    s3m.cell(0, 40, 0, {S3M_NO_NOTE, 0, 20, 0, 0});
    return loadS3m(s3m);
}

// C-9 of a sample at C-4: 6 frames of data per frame of the card
Loaded xmSong(bool sixteenBit, int relativeNote = 0) {
    XmWriter xm(1);
    XmSampleData sample;
    sample.values.assign(FRAMES, sixteenBit ? LEVEL16 : LEVEL8);
    sample.sixteenBit = sixteenBit;
    sample.relativeNote = relativeNote;
    XmInstrumentData instrument;
    instrument.samples = {sample};
    xm.instrument(1, instrument);
    xm.cell(0, 0, 0, {.note = relativeNote == 0 ? 49 : 49 + 36, .instrument = 1});
    xm.cell(0, 40, 0, {.volume = 0x10 + 20});
    return loadXm(xm);
}

class SampleEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SampleEnd, LeavesNoLevelBehind) {
    Loaded loaded = GetParam().load();
    ASSERT_EQ(loaded.result, SND_OK);
    CardRig rig;
    rig.trace().setRecording(false);
    const std::vector<int16_t> stereo = render(rig, *loaded.song, 1.5);
    const std::vector<double> mono = monoFrom(stereo, 0);
    // The note sounds, then ends: from 1 s on (the volume change of row 40 included) silence.
    double loudest = 0, after = 0;
    for (size_t f = 0; f < mono.size(); ++f) {
        if (f < size_t(0.2 * rig.frameRateHz())) loudest = std::max(loudest, std::abs(mono[f]));
        if (f >= size_t(1.0 * rig.frameRateHz())) after = std::max(after, std::abs(mono[f]));
    }
    EXPECT_GT(loudest, 1000);
    EXPECT_EQ(after, 0) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Formats, SampleEnd,
                         ::testing::Values(EndCase{"mod", modSong},
                                           EndCase{"dsm8", [] { return dsmSong(false); }},
                                           EndCase{"dsm16", [] { return dsmSong(true); }},
                                           EndCase{"s3m8", [] { return s3mSong(false); }},
                                           EndCase{"s3m16", [] { return s3mSong(true); }},
                                           EndCase{"xm8", [] { return xmSong(false); }},
                                           EndCase{"xm16", [] { return xmSong(true); }},
                                           EndCase{"s3m16fast", [] { return s3mSong(true, 7); }},
                                           EndCase{"xm8fast", [] { return xmSong(false, 24); }}),
                         [](const ::testing::TestParamInfo<EndCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace gf1::test
