// S3M rows and commands tick by tick, with Scream Tracker 3's semantics.
#include "SequencerHarness.h"
#include "sequencer/RowTrace.h"
#include "sequencer/s3m/S3mPlayback.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

using Ticks = std::vector<int>;
constexpr uint8_t C4 = s3mNote(4, 0);

S3mCell note(uint8_t n, char letter = 0, int info = 0, int volume = S3M_NO_VOLUME) {
    return {n, 1, uint8_t(volume), letter ? s3mCommand(letter) : uint8_t(0), uint8_t(info)};
}
S3mCell effect(char letter, int info) {
    return {S3M_NO_NOTE, 0, S3M_NO_VOLUME, s3mCommand(letter), uint8_t(info)};
}

S3mWriter oneChannel(int volume = 64, uint32_t c4Speed = 8363, int speed = 6) {
    S3mWriter writer(1);
    writer.speed(speed).sample(1, {.data = {0, 0, 0, 0}, .volume = volume, .c4Speed = c4Speed});
    return writer;
}

// The fixture bound to the Player: its first tick reads row 0.
struct S3mPlaying : Playing {
    explicit S3mPlaying(const S3mWriter& writer) : Playing(loadS3m(writer)) {}
};

Ticks volumes(Playing& song, int ticks) {
    return song.record(ticks, [] { return int(player.channels[0].volume); });
}
Ticks outVolumes(Playing& song, int ticks) {
    return song.record(ticks, [] { return int(player.channels[0].outVolume); });
}
Ticks outPeriods(Playing& song, int ticks) {
    return song.record(ticks, [] { return int(player.channels[0].outPeriod); });
}

// ST3 periods from the octave-0 table scaled by the sample's C-4 speed and then divided by the
// octave's power of two; the voice gets 14317056 / period Hz. are where shifting
// the table first would play 41 and 98 cents sharp.
TEST(S3mPitch, NotePeriodsAndFrequencies) {
    struct Case {
        uint8_t note;
        uint32_t c4Speed;
        int period;
        uint32_t hertz;
    } cases[] = {
        {s3mNote(4, 0), 8363, 1712, 8362},   {s3mNote(5, 0), 8363, 856, 16725},
        {s3mNote(4, 9), 8363, 1016, 14091},  {s3mNote(5, 9), 8363, 508, 28183},
        {s3mNote(6, 9), 8363, 254, 56366},   {s3mNote(4, 0), 16726, 856, 16725},
        {s3mNote(2, 11), 8363, 3628, 3946},  {s3mNote(4, 0), 44100, 324, 44188},
        {s3mNote(7, 11), 8363, 113, 126699},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        S3mPlaying song(oneChannel(64, c.c4Speed).cell(0, 0, 0, note(c.note)));
        song.tick();
        EXPECT_EQ(song.channel(0).period, c.period);
        EXPECT_EQ(song.channel(0).outFrequency, c.hertz);
        EXPECT_EQ(song.channel(0).trigger, 1);
        EXPECT_EQ(player.pitchInHertz, 1);
    }
}

TEST(S3mVolumeSlide, ByTick) {
    struct Case {
        const char* name;
        int start, info, speed;
        uint16_t version;
        Ticks volumes;
    } cases[] = {
        {"D04 at speed 8", 64, 0x04, 8, 0x1320, {64, 60, 56, 52, 48, 44, 40, 36}},
        {"D40", 10, 0x40, 6, 0x1320, {10, 14, 18, 22, 26, 30}},
        {"DF2 fine down", 64, 0xF2, 6, 0x1320, {62, 62, 62, 62, 62, 62}},
        {"D2F fine up", 10, 0x2F, 6, 0x1320, {12, 12, 12, 12, 12, 12}},
        {"DFF fine up", 10, 0xFF, 6, 0x1320, {25, 25, 25, 25, 25, 25}},
        {"D0F every tick, the first too", 64, 0x0F, 4, 0x1320, {49, 34, 19, 4}},
        {"D0F to the floor", 64, 0x0F, 6, 0x1320, {49, 34, 19, 4, 0, 0}},
        {"DF0 every tick, the first too", 10, 0xF0, 6, 0x1320, {25, 40, 55, 64, 64, 64}},
        {"D04 in an ST3.00 file", 64, 0x04, 6, 0x1300, {60, 56, 52, 48, 44, 40}},
        {"D24 both nibbles", 30, 0x24, 6, 0x1320, {30, 30, 30, 30, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3mWriter writer = oneChannel(c.start, 8363, c.speed);
        writer.version(c.version).cell(0, 0, 0, note(C4, 'D', c.info));
        S3mPlaying song(writer);
        EXPECT_EQ(volumes(song, c.speed), c.volumes);
    }
}

// One memory for D E F I J K L Q R S: a zero takes the last non-zero of any of them.
TEST(S3mMemory, SharedBetweenCommands) {
    S3mWriter writer = oneChannel(64);
    writer.cell(0, 0, 0, note(C4, 'D', 0x04)).cell(0, 1, 0, effect('D', 0));
    writer.cell(0, 2, 0, effect('E', 0));
    S3mPlaying song(writer);
    EXPECT_EQ(volumes(song, 6), (Ticks{64, 60, 56, 52, 48, 44}));
    EXPECT_EQ(volumes(song, 6), (Ticks{44, 40, 36, 32, 28, 24}));
    // E00 slides the pitch down by 04, in units of 4, on the later ticks
    EXPECT_EQ(outPeriods(song, 6), (Ticks{1712, 1728, 1744, 1760, 1776, 1792}));
}

// Every command's non-zero parameter goes into that memory, G's and O's included; L takes it
// like D does, and stores its own for D.
TEST(S3mMemory, EveryCommandStores) {
    S3mWriter writer = oneChannel(64);
    writer.cell(0, 0, 0, note(C4, 'O', 0x03)).cell(0, 1, 0, effect('D', 0));
    writer.cell(0, 2, 0, effect('G', 0x02)).cell(0, 3, 0, effect('L', 0));
    writer.cell(0, 4, 0, effect('L', 0x20)).cell(0, 5, 0, effect('D', 0));
    S3mPlaying song(writer);
    song.tick(6);
    EXPECT_EQ(volumes(song, 6), (Ticks{64, 61, 58, 55, 52, 49})); // D03 from O03
    song.tick(6);
    EXPECT_EQ(volumes(song, 6), (Ticks{49, 47, 45, 43, 41, 39})); // L02 from G02
    EXPECT_EQ(volumes(song, 6), (Ticks{39, 41, 43, 45, 47, 49})); // L20
    EXPECT_EQ(volumes(song, 6), (Ticks{49, 51, 53, 55, 57, 59})); // D20 from L20
}

// G keeps a memory of its own: G00 slides by G10's speed although D01 came between.
TEST(S3mMemory, PortamentoHasItsOwn) {
    S3mWriter writer = oneChannel(64);
    writer.cell(0, 0, 0, note(C4, 'D', 0x01)).cell(0, 1, 0, note(s3mNote(5, 0), 'G', 0x10));
    writer.cell(0, 2, 0, effect('D', 0x01)).cell(0, 3, 0, effect('G', 0));
    S3mPlaying song(writer);
    song.tick(6);
    song.channel(0).trigger = 0;
    // no new start: the note slides by 16 x 4 per later tick towards 856
    EXPECT_EQ(song.recordTriggers(0, 1), (Ticks{0}));
    EXPECT_EQ(outPeriods(song, 5), (Ticks{1648, 1584, 1520, 1456, 1392}));
    song.tick(6);
    EXPECT_EQ(song.channel(0).sharedParam, 0x01);
    EXPECT_EQ(outPeriods(song, 6), (Ticks{1392, 1328, 1264, 1200, 1136, 1072}));
}

TEST(S3mPitchSlide, ByTick) {
    struct Case {
        const char* name;
        char letter;
        int info;
        Ticks periods;
    } cases[] = {
        {"F02 up", 'F', 0x02, {1712, 1704, 1696, 1688, 1680, 1672}},
        {"E02 down", 'E', 0x02, {1712, 1720, 1728, 1736, 1744, 1752}},
        {"FF2 fine up", 'F', 0xF2, {1704, 1704, 1704, 1704, 1704, 1704}},
        {"FE2 extra fine up", 'F', 0xE2, {1710, 1710, 1710, 1710, 1710, 1710}},
        {"EF1 fine down", 'E', 0xF1, {1716, 1716, 1716, 1716, 1716, 1716}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3mPlaying song(oneChannel().cell(0, 0, 0, note(C4, c.letter, c.info)));
        EXPECT_EQ(outPeriods(song, 6), c.periods);
    }
}

// The Amiga-limits flag keeps slides within the Amiga's octaves (113..856, times 4).
TEST(S3mPitchSlide, AmigaLimits) {
    S3mWriter writer = oneChannel();
    writer.flags(0x10).cell(0, 0, 0, note(s3mNote(3, 0), 'E', 0x40));
    S3mPlaying song(writer);
    EXPECT_EQ(outPeriods(song, 3), (Ticks{3424, 3424, 3424}));
}

TEST(S3mVibrato, DepthsByTick) {
    struct Case {
        char letter;
        Ticks periods;
    } cases[] = {
        {'H', {1712, 1712, 1736, 1757, 1770, 1775}},
        {'U', {1712, 1712, 1718, 1723, 1726, 1727}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        S3mPlaying song(oneChannel().cell(0, 0, 0, note(C4, c.letter, 0x48)));
        EXPECT_EQ(outPeriods(song, 6), c.periods);
    }
}

// While the vibrato runs, a row's first tick keeps the offset of the tick before and the
// position stays; a row without vibrato, or a new note, brings the note's own pitch back.
TEST(S3mVibrato, HeldOnTheRowsFirstTick) {
    struct Case {
        const char* name;
        S3mCell second;
        Ticks periods;
    } cases[] = {
        {"H00", effect('H', 0), {1775, 1770, 1757, 1736, 1712, 1688}},
        {"K01", effect('K', 0x01), {1775, 1770, 1757, 1736, 1712, 1688}},
        {"U48, four times finer", effect('U', 0x48), {1775, 1726, 1723, 1718, 1712, 1706}},
        {"none", effect('D', 0x01), {1712, 1712, 1712, 1712, 1712, 1712}},
        {"a new note", note(C4, 'H', 0), {1712, 1770, 1757, 1736, 1712, 1688}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3mPlaying song(oneChannel().cell(0, 0, 0, note(C4, 'H', 0x48)).cell(0, 1, 0, c.second));
        EXPECT_EQ(outPeriods(song, 6), (Ticks{1712, 1712, 1736, 1757, 1770, 1775}));
        EXPECT_EQ(outPeriods(song, 6), c.periods);
    }
}

// J37: base note, +3 and +7 semitones, one step per tick; the period itself stays.
TEST(S3mArpeggio, StepsBySemitones) {
    S3mPlaying song(oneChannel().cell(0, 0, 0, note(C4, 'J', 0x37)));
    EXPECT_EQ(outPeriods(song, 6), (Ticks{1712, 1440, 1140, 1712, 1440, 1140}));
    EXPECT_EQ(song.channel(0).period, 1712);
}

// O moves the start of its own row's note by 256 frames a step: bytes for 8-bit, twice that
// for 16-bit samples; without a note it does nothing.
TEST(S3mOffset, FramesOfTheSample) {
    S3mWriter writer(2);
    writer.sample(1, {.data = std::vector<uint8_t>(64, 0)});
    writer.sample(2, {.data = std::vector<uint8_t>(64, 0), .sixteenBit = true});
    writer.cell(0, 0, 0, note(C4, 'O', 2))
        .cell(0, 0, 1, {C4, 2, S3M_NO_VOLUME, s3mCommand('O'), 3});
    writer.cell(0, 1, 0, effect('O', 4));
    S3mPlaying song(writer);
    song.tick();
    EXPECT_EQ(song.channel(0).sampleOffset, 512);
    EXPECT_EQ(song.channel(1).sampleOffset, 1536);
    song.tick(6);
    EXPECT_EQ(song.channel(0).sampleOffset, 0);
}

// At or past a looped sample's loop end the offset folds into the loop as if the sample had
// looped up to it; before the loop end, or without a loop, it stays as it is.
TEST(S3mOffset, FoldsIntoTheLoop) {
    struct Case {
        const char* name;
        bool looped, sixteenBit;
        int steps;
        int32_t offset;
        bool halved = false; // held at half rate: the loop counts at the full rate all the same
    } cases[] = {
        {"before the loop end", true, false, 2, 512},
        {"at the loop end", true, false, 3, 256},
        {"past it", true, false, 4, 512},
        {"a loop length past it", true, false, 5, 256},
        {"no loop", false, false, 3, 768},
        {"16-bit at the loop end", true, true, 3, 512},
        {"16-bit before it", true, true, 2, 1024},
        {"16-bit past it", true, true, 4, 1024},
        {"at half rate, before the loop end", true, false, 2, 512, true},
        {"at half rate, past it", true, false, 4, 512, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loop 256..768 of 1024 frames: with 16-bit frames, 512..1536 of 2048 bytes.
        S3mWriter writer(1);
        writer.sample(1, {.data = std::vector<uint8_t>(c.sixteenBit ? 2048 : 1024, 0x80),
                          .sixteenBit = c.sixteenBit,
                          .looped = c.looped,
                          .loopBegin = 256,
                          .loopEnd = 768});
        writer.cell(0, 0, 0, note(C4, 'O', c.steps));
        S3mPlaying song(writer);
        if (c.halved) {
            Sample& held = song.song().samples[0]; // as the card holds it at half rate
            held.length /= 2;
            held.loopStart /= 2;
            held.loopLength /= 2;
            held.rateShift = 1;
        }
        song.tick();
        EXPECT_EQ(song.channel(0).sampleOffset, c.offset);
    }
}

// Tremor I21: sound for 2 ticks, silence for 1, across rows.
TEST(S3mTremor, OnAndOff) {
    S3mWriter writer = oneChannel(64);
    writer.cell(0, 0, 0, note(C4, 'I', 0x21)).cell(0, 1, 0, effect('I', 0));
    S3mPlaying song(writer);
    EXPECT_EQ(outVolumes(song, 8), (Ticks{64, 64, 0, 64, 64, 0, 64, 64}));
    EXPECT_EQ(song.channel(0).volume, 64);
}

// Q: every y ticks a new start and the volume change of x.
TEST(S3mRetrigger, VolumeChanges) {
    struct Case {
        const char* name;
        int volume, info, speed;
        Ticks volumes, triggers;
    } cases[] = {
        {"Q72 at speed 8", 64, 0x72, 8, {64, 64, 32, 32, 16, 16, 8, 8}, {1, 0, 1, 0, 1, 0, 1, 0}},
        {"QC2 at speed 6", 12, 0xC2, 6, {12, 12, 20, 20, 28, 28}, {1, 0, 1, 0, 1, 0}},
        {"Q03 at speed 6", 40, 0x03, 6, {40, 40, 40, 40, 40, 40}, {1, 0, 0, 1, 0, 0}},
        {"QF1 doubles", 5, 0xF1, 4, {5, 10, 20, 40}, {1, 1, 1, 1}},
        {"QE1 half again", 10, 0xE1, 3, {10, 15, 22}, {1, 1, 1}},
        {"Q61 two thirds", 60, 0x61, 4, {60, 40, 26, 17}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3mPlaying song(oneChannel(c.volume, 8363, c.speed).cell(0, 0, 0, note(C4, 'Q', c.info)));
        Ticks vols, trig;
        for (int t = 0; t < c.speed; ++t) {
            song.tick();
            vols.push_back(song.channel(0).volume);
            trig.push_back(song.channel(0).trigger);
            song.channel(0).trigger = 0;
        }
        EXPECT_EQ(vols, c.volumes);
        EXPECT_EQ(trig, c.triggers);
    }
}

TEST(S3mSubcommands, CutAndDelay) {
    S3mPlaying cut(oneChannel().cell(0, 0, 0, note(C4, 'S', 0xC3)));
    EXPECT_EQ(outVolumes(cut, 6), (Ticks{64, 64, 64, 0, 0, 0}));
    S3mPlaying noCut(oneChannel().cell(0, 0, 0, note(C4, 'S', 0xC0)));
    EXPECT_EQ(outVolumes(noCut, 6), (Ticks{64, 64, 64, 64, 64, 64}));

    // SD0: the cell's note, instrument and volume never come; the old note plays on.
    S3mWriter never = oneChannel(64);
    never.cell(0, 0, 0, note(C4)).cell(0, 1, 0, note(s3mNote(5, 0), 'S', 0xD0, 20));
    S3mPlaying ignored(never);
    ignored.tick(6);
    ignored.channel(0).trigger = 0;
    EXPECT_EQ(ignored.recordTriggers(0, 6), (Ticks{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ignored.channel(0).outPeriod, 1712);
    EXPECT_EQ(ignored.channel(0).outVolume, 64);

    // SD2: the note, its instrument and volume wait for tick 2; the old note sounds until then.
    S3mWriter writer = oneChannel(64);
    writer.cell(0, 0, 0, note(C4)).cell(0, 1, 0, note(s3mNote(5, 0), 'S', 0xD2, 20));
    S3mPlaying delay(writer);
    delay.tick(6);
    delay.channel(0).trigger = 0;
    Ticks periods, vols, triggers;
    for (int t = 0; t < 6; ++t) {
        delay.tick();
        periods.push_back(delay.channel(0).outPeriod);
        vols.push_back(delay.channel(0).outVolume);
        triggers.push_back(delay.channel(0).trigger);
        delay.channel(0).trigger = 0;
    }
    EXPECT_EQ(periods, (Ticks{1712, 1712, 856, 856, 856, 856}));
    EXPECT_EQ(vols, (Ticks{64, 64, 20, 20, 20, 20}));
    EXPECT_EQ(triggers, (Ticks{0, 0, 1, 0, 0, 0}));
}

TEST(S3mSubcommands, PanWaveformsFinetune) {
    S3mWriter writer(3);
    writer.sample(1, {.data = {0, 0}});
    writer.cell(0, 0, 0, effect('S', 0x8A)).cell(0, 0, 1, effect('X', 0x80));
    writer.cell(0, 0, 2, effect('X', 0x40));
    writer.cell(0, 1, 0, effect('S', 0x31)).cell(0, 1, 1, effect('S', 0x42));
    writer.cell(0, 2, 0, effect('S', 0x2F)).cell(0, 2, 2, effect('X', 0xA4));
    writer.cell(0, 3, 0, {C4, 0, S3M_NO_VOLUME, 0, 0});
    S3mPlaying song(writer);
    song.tick();
    EXPECT_EQ(song.channel(0).pan, 10);
    EXPECT_EQ(song.channel(1).pan, 15);
    EXPECT_EQ(song.channel(2).pan, 8);
    song.tick(6);
    EXPECT_EQ(song.channel(0).waveforms, 0x01);
    EXPECT_EQ(song.channel(1).waveforms, 0x20);
    song.tick(6);
    EXPECT_EQ(song.channel(0).c4Speed, 8757u);
    EXPECT_EQ(song.channel(2).pan, 8); // surround is not a pan
    song.tick(6);
    EXPECT_EQ(song.channel(0).period, int(8363LL * 1712 / 8757));
}

// The volume column sets the volume; an instrument alone takes its sample's volume again
// without a new start; a note alone keeps the channel's volume; ^^ cuts.
TEST(S3mRows, NotesInstrumentsAndVolumes) {
    S3mWriter writer = oneChannel(50);
    writer.cell(0, 0, 0, note(C4, 0, 0, 20));
    writer.cell(0, 1, 0, {S3M_NO_NOTE, 1, S3M_NO_VOLUME, 0, 0});
    writer.cell(0, 2, 0, {S3M_NO_NOTE, 0, 30, 0, 0});
    writer.cell(0, 3, 0, {s3mNote(5, 0), 0, S3M_NO_VOLUME, 0, 0});
    writer.cell(0, 4, 0, {S3M_NOTE_CUT, 0, S3M_NO_VOLUME, 0, 0});
    S3mPlaying song(writer);
    Ticks vols, triggers;
    for (int row = 0; row < 5; ++row) {
        song.tick();
        vols.push_back(song.channel(0).outVolume);
        triggers.push_back(song.channel(0).trigger);
        song.channel(0).trigger = 0;
        song.tick(5);
    }
    EXPECT_EQ(vols, (Ticks{20, 50, 30, 30, 0}));
    EXPECT_EQ(triggers, (Ticks{1, 0, 0, 1, 0}));
}

// A cut (^^ or SCx) stops the sample: a volume or an instrument after it brings nothing back,
// a retrigger has nothing to start, and only a new note sounds again.
TEST(S3mCut, StopsTheSample) {
    for (const S3mCell& cut : {S3mCell{S3M_NOTE_CUT, 0, S3M_NO_VOLUME, 0, 0}, effect('S', 0xC1)}) {
        SCOPED_TRACE(cut.note == S3M_NOTE_CUT ? "^^" : "SC1");
        S3mWriter writer = oneChannel(50);
        writer.cell(0, 0, 0, note(C4)).cell(0, 1, 0, cut);
        writer.cell(0, 2, 0, {S3M_NO_NOTE, 0, 40, 0, 0});
        writer.cell(0, 3, 0, {S3M_NO_NOTE, 1, S3M_NO_VOLUME, s3mCommand('Q'), 0x02});
        writer.cell(0, 4, 0, {C4, 0, 30, 0, 0});
        S3mPlaying song(writer);
        Ticks heard, triggers;
        for (int t = 0; t < 30; ++t) {
            song.tick();
            heard.push_back(song.channel(0).outVolume);
            triggers.push_back(song.channel(0).trigger);
            song.channel(0).trigger = 0;
        }
        const int fromTick = cut.note == S3M_NOTE_CUT ? 6 : 7;
        for (int t = fromTick; t < 24; ++t) {
            EXPECT_EQ(heard[size_t(t)], 0) << t;
            EXPECT_EQ(triggers[size_t(t)], 0) << t;
        }
        EXPECT_EQ(song.channel(0).volume, 30);
        EXPECT_EQ(heard[24], 30);
        EXPECT_EQ(triggers[24], 1);
    }
}

// Global volume scales every channel's output, from the header and from V.
TEST(S3mGlobalVolume, ScalesTheOutput) {
    S3mWriter writer = oneChannel(64);
    writer.globalVolume(32).cell(0, 0, 0, note(C4, 0, 0, 48)).cell(0, 1, 0, effect('V', 0x10));
    writer.cell(0, 2, 0, effect('V', 0x50));
    S3mPlaying song(writer);
    EXPECT_EQ(outVolumes(song, 1), (Ticks{24}));
    song.tick(5);
    EXPECT_EQ(outVolumes(song, 1), (Ticks{12}));
    song.tick(5);
    EXPECT_EQ(outVolumes(song, 1), (Ticks{48}));
}

TEST(S3mFlow, SpeedAndTempo) {
    S3mWriter writer = oneChannel();
    writer.tempo(100).cell(0, 0, 0, effect('A', 3)).cell(0, 1, 0, effect('T', 0x96));
    writer.cell(0, 2, 0, effect('T', 0x1F)).cell(0, 3, 0, effect('A', 0));
    S3mPlaying song(writer);
    EXPECT_EQ(player.tempo, 100);
    song.tick();
    EXPECT_EQ(player.speed, 3);
    song.tick(3);
    EXPECT_EQ(player.tempo, 150);
    EXPECT_EQ(player.tempoChanged, 1);
    player.tempoChanged = 0;
    song.tick(6);
    EXPECT_EQ(player.tempo, 150);
    EXPECT_EQ(player.speed, 3);
}

// ST3 plays row 0 on the first tick: a note there sounds at once, and the song's rows follow
// every `speed` ticks from there.
TEST(S3mFlow, FirstRowSoundsAtOnce) {
    S3mWriter writer = oneChannel(64, 8363, 3);
    writer.cell(0, 0, 0, note(C4)).cell(0, 1, 0, note(s3mNote(5, 0)));
    S3mPlaying song(writer);
    EXPECT_EQ(song.recordTriggers(0, 4), (Ticks{1, 0, 0, 1}));
    Loaded loaded = loadS3m(writer);
    std::vector<int64_t> ticks;
    traceRows(*loaded.song, 7, [&](const RowReport& report) { ticks.push_back(report.tick); });
    EXPECT_EQ(ticks, (std::vector<int64_t>{1, 4, 7}));
}

using Rows = std::vector<std::pair<int, int>>;

// B and C: a jump with a break on the same row goes to the jump's order at the break's row;
// a break beyond row 63 starts the next pattern at row 0.
TEST(S3mFlow, JumpsAndBreaks) {
    S3mWriter writer(2);
    writer.orders({0, 1, 2, 255}).patterns(3).sample(1, {.data = {0, 0}});
    writer.cell(0, 1, 0, effect('C', 0x10));
    writer.cell(1, 10, 1, effect('B', 0)).cell(1, 10, 0, effect('C', 0x05));
    writer.cell(0, 6, 0, effect('C', 0x70));
    Playing song(loadS3m(writer));
    Rows rows = song.readRows(5);
    EXPECT_EQ(rows, (Rows{{0, 0}, {0, 1}, {1, 10}, {0, 5}, {0, 6}}));
    EXPECT_EQ(song.readRows(1), (Rows{{1, 0}}));
}

// SB0 marks, SBx goes back x times; the loop start is row 0 in every pattern entered.
TEST(S3mFlow, PatternLoop) {
    S3mWriter writer(1);
    writer.orders({0, 1}).patterns(2).sample(1, {.data = {0, 0}});
    writer.cell(0, 2, 0, effect('S', 0xB0)).cell(0, 4, 0, effect('S', 0xB2));
    writer.cell(1, 1, 0, effect('S', 0xB1));
    Playing song(loadS3m(writer));
    Rows rows = song.readRows(12);
    EXPECT_EQ(rows, (Rows{{0, 0},
                          {0, 1},
                          {0, 2},
                          {0, 3},
                          {0, 4},
                          {0, 2},
                          {0, 3},
                          {0, 4},
                          {0, 2},
                          {0, 3},
                          {0, 4},
                          {0, 5}}));
    song.readRows(58);
    EXPECT_EQ(song.readRows(4), (Rows{{1, 0}, {1, 1}, {1, 0}, {1, 1}}));
}

// SE2 at speed 6: the row lasts 18 ticks, its notes start once.
TEST(S3mFlow, PatternDelay) {
    S3mWriter writer = oneChannel();
    writer.cell(0, 0, 0, note(C4, 'S', 0xE2));
    S3mPlaying song(writer);
    Ticks triggers = song.recordTriggers(0, 18);
    EXPECT_EQ(triggers, (Ticks{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(player.lastRead.row, 0);
    song.tick();
    EXPECT_EQ(player.lastRead.row, 1);
}

// The song ends where the order list does; the trace finds the repeat there.
TEST(S3mFlow, SongEndsAtTheOrderEnd) {
    S3mWriter writer(1);
    writer.orders({0, 254, 1, 255, 0, 0}).patterns(2).speed(1).sample(1, {.data = {0, 0}});
    Loaded loaded = loadS3m(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    SongEnd end = findSongEnd(*loaded.song);
    EXPECT_EQ(end.reason, SongEndReason::RowRepeated);
    EXPECT_EQ(end.tick, 129);
    EXPECT_DOUBLE_EQ(end.seconds, 128 * 0.02); // the first tick is at the start
}

} // namespace
} // namespace gf1::test
