// XM notes, instruments, envelopes and effects tick by tick, with FastTracker 2's semantics.
#include "sequencer/xm/XmPlayback.h"
#include "SequencerHarness.h"
#include "sequencer/RowTrace.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

using Ticks = std::vector<int>;
constexpr int C4 = 49; // the file's 1-based note numbers: C-0 is 1
constexpr int KEY_OFF = 97;

XmInstrumentData plainInstrument(int volume = 64, int pan = 128) {
    XmInstrumentData instrument;
    XmSampleData sample;
    sample.values = std::vector<int>(64, 10);
    sample.volume = volume;
    sample.pan = pan;
    instrument.samples.push_back(sample);
    return instrument;
}

XmWriter oneChannel(bool linear = true, int speed = 6) {
    XmWriter writer(1);
    writer.flags(linear ? 1 : 0).tempo(speed, 125).instrument(1, plainInstrument());
    return writer;
}

XmCellData note(int n, int effect = 0, int param = 0, int volume = 0) {
    return {n, 1, volume, effect, param};
}
XmCellData effect(int effect, int param, int volume = 0) {
    return {0, 0, volume, effect, param};
}

// The fixture bound to the Player: its first tick reads row 0.
struct XmPlaying : Playing {
    explicit XmPlaying(const XmWriter& writer) : Playing(loadXm(writer)) {}
};

Ticks record(Playing& song, int ticks, int (*probe)()) {
    return song.record(ticks, [probe] { return probe(); });
}
int outVolume() {
    return player.channels[0].outVolume;
}
int volume() {
    return player.channels[0].volume;
}
int period() {
    return player.channels[0].period;
}
int hertz() {
    return int(player.channels[0].outFrequency);
}
int pan() {
    return player.channels[0].pan;
}

// Worked values: linear period 7680 - note x 64 - finetune / 2 and 8363 x 2^((4608 - P) / 768)
// Hz; Amiga period 1712 at C-4, 8363 x 1712 / P Hz.
TEST(XmPitch, NotesInBothTables) {
    struct Case {
        const char* name;
        bool linear;
        int note, relative, finetune;
        int period;
        int hertz;
    } cases[] = {
        {"C-4 linear", true, C4, 0, 0, 4608, 8363},
        {"C-5 linear", true, C4 + 12, 0, 0, 3840, 16726},
        {"A-4 linear", true, C4 + 9, 0, 0, 4032, 14065},
        {"C-4 finetune +64", true, C4, 0, 64, 4576, 8608},
        {"C-4 finetune -128", true, C4, 0, -128, 4672, 7894},
        {"C-5 relative -12", true, C4 + 12, -12, 0, 4608, 8363},
        {"C-3 linear", true, C4 - 12, 0, 0, 5376, 4182},
        {"C-4 Amiga", false, C4, 0, 0, 1712, 8363},
        {"C-5 Amiga", false, C4 + 12, 0, 0, 856, 16726},
        {"C-3 Amiga", false, C4 - 12, 0, 0, 3424, 4182},
        {"A-4 Amiga", false, C4 + 9, 0, 0, 1018, 14064},
        {"C-4 Amiga relative +12", false, C4, 12, 0, 856, 16726},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmInstrumentData instrument = plainInstrument();
        instrument.samples[0].relativeNote = c.relative;
        instrument.samples[0].finetune = c.finetune;
        XmWriter writer(1);
        writer.flags(c.linear ? 1 : 0).instrument(1, instrument).cell(0, 0, 0, note(c.note));
        XmPlaying song(writer);
        song.tick();
        EXPECT_EQ(song.channel(0).period, c.period);
        EXPECT_EQ(song.channel(0).outFrequency, uint32_t(c.hertz));
        EXPECT_EQ(song.channel(0).trigger, 1);
        EXPECT_EQ(player.pitchInHertz, 1);
    }
}

// The instrument's note map picks the sample; each sample brings its volume, pan and tuning.
TEST(XmInstruments, NoteMapVolumeAndPan) {
    XmInstrumentData instrument = plainInstrument(40, 0);
    XmSampleData high;
    high.values = std::vector<int>(32, 5);
    high.volume = 20;
    high.pan = 255;
    high.relativeNote = 12;
    instrument.samples.push_back(high);
    for (int n = C4 - 1; n < 96; ++n)
        instrument.noteSample[size_t(n)] = 1; // C-4 and up: the second sample
    XmWriter writer(1);
    writer.instrument(1, instrument);
    writer.cell(0, 0, 0, note(C4 - 1)).cell(0, 1, 0, note(C4)).cell(0, 2, 0, note(C4, 0, 0, 0x30));
    XmPlaying song(writer);
    song.tick();
    EXPECT_EQ(song.channel(0).sample, 0);
    EXPECT_EQ(volume(), 40);
    EXPECT_EQ(pan(), 0);
    song.tick(6);
    EXPECT_EQ(song.channel(0).sample, 1);
    EXPECT_EQ(volume(), 20);
    EXPECT_EQ(pan(), 15);
    EXPECT_EQ(period(), 4608 - 12 * 64); // its relative note
    song.tick(6);
    EXPECT_EQ(volume(), 0x20); // the volume column over the sample's volume
}

// A note without an instrument keeps the volume; an instrument past the count cuts the note.
TEST(XmInstruments, NoteAloneAndInvalidInstrument) {
    XmWriter writer = oneChannel();
    writer.cell(0, 0, 0, note(C4, 0xC, 0x10)).cell(0, 1, 0, {C4 + 2, 0, 0, 0, 0});
    writer.cell(0, 2, 0, {C4, 9, 0, 0, 0});
    XmPlaying song(writer);
    song.tick();
    EXPECT_EQ(volume(), 0x10);
    song.tick(6);
    EXPECT_EQ(volume(), 0x10);
    EXPECT_EQ(song.channel(0).trigger, 1);
    song.channel(0).trigger = 0;
    song.tick(6);
    EXPECT_EQ(volume(), 0);
    EXPECT_EQ(song.channel(0).trigger, 0);
}

// Without a volume envelope a key off ends the note; with one, the envelope goes past its
// sustain point and the fadeout runs.
TEST(XmEnvelopes, KeyOffFadeoutAndSustain) {
    XmWriter plain = oneChannel();
    plain.cell(0, 0, 0, note(C4)).cell(0, 1, 0, {KEY_OFF, 0, 0, 0, 0});
    XmPlaying cut(plain);
    EXPECT_EQ(record(cut, 7, outVolume), (Ticks{64, 64, 64, 64, 64, 64, 0}));

    XmInstrumentData instrument = plainInstrument();
    instrument.volume = {.points = {{0, 64}, {2, 32}, {4, 16}}, .sustain = 1, .flags = 3};
    instrument.fadeout = 0xFFF; // the most a file holds
    XmWriter writer(1);
    writer.tempo(4, 125).instrument(1, instrument);
    writer.cell(0, 0, 0, note(C4)).cell(0, 1, 0, {KEY_OFF, 0, 0, 0, 0});
    XmPlaying song(writer);
    // Envelope 64, 48, then held at 32; after the key off it goes on to 16 while the fade
    // volume loses twice 4095 of 65536 each tick.
    EXPECT_EQ(record(song, 8, outVolume), (Ticks{64, 48, 32, 32, 28, 18, 10, 8}));
}

// After a key off the fade volume loses twice the instrument's fadeout a tick, from the key
// off's own tick: 0x400 takes 32 ticks from 65536 to silence.
TEST(XmEnvelopes, FadeoutAfterKeyOff) {
    XmInstrumentData instrument = plainInstrument();
    instrument.volume = {.points = {{0, 64}}, .flags = 1};
    instrument.fadeout = 0x400;
    XmWriter writer(1);
    writer.tempo(4, 125).instrument(1, instrument);
    writer.cell(0, 0, 0, note(C4)).cell(0, 1, 0, {KEY_OFF, 0, 0, 0, 0});
    XmPlaying song(writer);
    song.tick(4);
    const Ticks fade = song.record(33, [] { return xm::extra(player.channels[0]).fadeVolume; });
    EXPECT_EQ(fade[0], 65536 - 2048);
    EXPECT_EQ(fade[30], 2048);
    EXPECT_EQ(fade[31], 0);
    EXPECT_EQ(fade[32], 0);
    EXPECT_EQ(outVolume(), 0);
}

// The loop end's point is not played: the tick that reaches it goes back to the loop start.
TEST(XmEnvelopes, LoopGoesBackAtItsEnd) {
    XmInstrumentData instrument = plainInstrument();
    instrument.volume = {
        .points = {{0, 0}, {2, 32}, {4, 64}}, .loopStart = 1, .loopEnd = 2, .flags = 5};
    XmWriter writer(1);
    writer.instrument(1, instrument).cell(0, 0, 0, note(C4));
    XmPlaying song(writer);
    EXPECT_EQ(record(song, 8, outVolume), (Ticks{0, 16, 32, 48, 32, 48, 32, 48}));
}

// The envelope swings the pan around the channel's by as much as the nearer side allows: from
// the middle all the way, from a quarter of the way over half as far.
TEST(XmEnvelopes, PanningEnvelopeAroundThePan) {
    // The points apart from the envelope: GCC 12's LTO link misreads an envelope built in the
    // table as maybe uninitialised.
    struct Case {
        int pan;
        std::vector<std::pair<int, int>> points;
        Ticks pans;
    } cases[] = {
        {128, {{0, 0}, {2, 64}}, {0, 8, 15, 15, 15}},
        {64, {{0, 16}, {4, 48}}, {2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        XmInstrumentData instrument = plainInstrument(64, c.pan);
        instrument.panning = {.points = c.points, .flags = 1};
        XmWriter writer(1);
        writer.instrument(1, instrument).cell(0, 0, 0, note(C4));
        XmPlaying song(writer);
        EXPECT_EQ(record(song, 5, pan), c.pans);
    }
}

// Per-effect tables at speed 6: what the channel holds after each tick of the row.
TEST(XmEffects, VolumeByTick) {
    struct Case {
        const char* name;
        XmCellData cell;
        Ticks volumes;
    } cases[] = {
        {"A04", note(C4, 0xA, 0x04), {64, 60, 56, 52, 48, 44}},
        {"A20 from 32", note(C4, 0xA, 0x20, 0x30), {32, 34, 36, 38, 40, 42}},
        {"C20", note(C4, 0xC, 0x20), {32, 32, 32, 32, 32, 32}},
        {"EA3 from 16", note(C4, 0xE, 0xA3, 0x20), {19, 19, 19, 19, 19, 19}},
        {"EB3", note(C4, 0xE, 0xB3), {61, 61, 61, 61, 61, 61}},
        {"EC2", note(C4, 0xE, 0xC2), {64, 64, 0, 0, 0, 0}},
        {"volume column slide down 6x", note(C4, 0, 0, 0x62), {64, 62, 60, 58, 56, 54}},
        {"volume column fine up 9x from 16", {C4, 1, 0x92, 0, 0}, {66 - 2, 64, 64, 64, 64, 64}},
        {"volume column fine down 8x", note(C4, 0, 0, 0x84), {60, 60, 60, 60, 60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmPlaying song(oneChannel().cell(0, 0, 0, c.cell));
        EXPECT_EQ(record(song, 6, volume), c.volumes);
    }
}

TEST(XmEffects, PitchByTick) {
    struct Case {
        const char* name;
        XmCellData cell;
        Ticks periods;
    } cases[] = {
        {"102", note(C4, 0x1, 0x02), {4608, 4600, 4592, 4584, 4576, 4568}},
        {"203", note(C4, 0x2, 0x03), {4608, 4620, 4632, 4644, 4656, 4668}},
        {"E12", note(C4, 0xE, 0x12), {4600, 4600, 4600, 4600, 4600, 4600}},
        {"E23", note(C4, 0xE, 0x23), {4620, 4620, 4620, 4620, 4620, 4620}},
        {"X13", note(C4, 0x21, 0x13), {4605, 4605, 4605, 4605, 4605, 4605}},
        {"X22", note(C4, 0x21, 0x22), {4610, 4610, 4610, 4610, 4610, 4610}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmPlaying song(oneChannel().cell(0, 0, 0, c.cell));
        EXPECT_EQ(record(song, 6, period), c.periods);
    }
}

// 3xx slides to the new note without a new start; the memory carries a zero parameter on.
TEST(XmEffects, TonePortamento) {
    XmWriter writer = oneChannel();
    writer.cell(0, 0, 0, note(C4)).cell(0, 1, 0, note(C4 + 1, 0x3, 0x08));
    writer.cell(0, 2, 0, effect(0x3, 0));
    XmPlaying song(writer);
    song.tick();
    song.channel(0).trigger = 0;
    song.tick(5);
    EXPECT_EQ(record(song, 6, period), (Ticks{4608, 4576, 4544, 4544, 4544, 4544}));
    EXPECT_EQ(song.channel(0).trigger, 0);
}

TEST(XmEffects, ArpeggioAndVibratoLeaveThePeriod) {
    XmPlaying arpeggio(oneChannel().cell(0, 0, 0, note(C4, 0x0, 0xC7)));
    EXPECT_EQ(record(arpeggio, 3, hertz), (Ticks{8363, 12530, 16726}));
    XmPlaying vibrato(oneChannel().cell(0, 0, 0, note(C4, 0x4, 0x88)));
    // Depth 8 on the sine: 255 x 8 / 32 units at the top, back to the note without vibrato.
    EXPECT_EQ(vibrato.record(6, [] { return int(player.channels[0].outPeriod); }),
              (Ticks{4608, 4608, 4653, 4671, 4653, 4608}));
    EXPECT_EQ(vibrato.channel(0).period, 4608);
}

TEST(XmEffects, PanAndGlobalVolume) {
    XmPlaying pan8(oneChannel().cell(0, 0, 0, note(C4, 0x8, 0xFF)));
    EXPECT_EQ(record(pan8, 1, pan), (Ticks{15}));
    XmPlaying panColumn(oneChannel().cell(0, 0, 0, note(C4, 0, 0, 0xC4)));
    EXPECT_EQ(record(panColumn, 1, pan), (Ticks{4}));
    XmPlaying global(oneChannel().cell(0, 0, 0, note(C4, 0x10, 0x20)));
    EXPECT_EQ(record(global, 2, outVolume), (Ticks{32, 32}));
    XmPlaying slide(oneChannel().cell(0, 0, 0, note(C4, 0x11, 0x08)));
    EXPECT_EQ(record(slide, 3, [] { return int(player.globalVolume); }), (Ticks{64, 56, 48}));
}

TEST(XmEffects, RetriggersAndDelays) {
    struct Case {
        const char* name;
        XmCellData cell;
        Ticks triggers;
    } cases[] = {
        {"E92", note(C4, 0xE, 0x92), {1, 0, 1, 0, 1, 0}},
        {"ED3", note(C4, 0xE, 0xD3), {0, 0, 0, 1, 0, 0}},
        {"R03", note(C4, 0x1B, 0x03), {1, 0, 0, 1, 0, 0}},
        {"K02 then nothing", note(C4, 0x14, 0x02), {1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmPlaying song(oneChannel().cell(0, 0, 0, c.cell));
        EXPECT_EQ(song.recordTriggers(0, 6), c.triggers);
    }
}

// FT2 counts the row's ticks down, i = speed - tick mod speed: the base at i mod 3 = 0 and at
// i = 16, +x at 1, +y at 2 and above 16.
TEST(XmEffects, ArpeggioCountsDown) {
    struct Case {
        int speed;
        Ticks semitones;
    } cases[] = {
        {3, {0, 7, 3}},
        {5, {0, 3, 0, 7, 3}},
        {6, {0, 7, 3, 0, 7, 3}},
        {18, {0, 7, 0, 0, 7, 3, 0, 7, 3, 0, 7, 3, 0, 7, 3, 0, 7, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        XmPlaying song(oneChannel(true, c.speed).cell(0, 0, 0, note(C4, 0x0, 0x37)));
        EXPECT_EQ(song.record(c.speed,
                              [] { return int(xm::extra(player.channels[0]).arpeggioSemitones); }),
                  c.semitones);
    }
    // And what the voice gets: speed 5 plays C, D#, C, G, D#.
    XmPlaying song(oneChannel(true, 5).cell(0, 0, 0, note(C4, 0x0, 0x37)));
    EXPECT_EQ(record(song, 5, hertz), (Ticks{8363, 9945, 8363, 12530, 9945}));
}

// While a vibrato runs, a row's first tick keeps the offset of the tick before and the position
// stays; a row without vibrato, or a new note, brings the note's own pitch back.
TEST(XmEffects, VibratoHeldOnTheRowsFirstTick) {
    struct Case {
        const char* name;
        XmCellData second;
        Ticks periods;
    } cases[] = {
        {"400", effect(0x4, 0x00), {4653, 4620, 4584, 4555, 4545, 4555}},
        {"600", effect(0x6, 0x00), {4653, 4620, 4584, 4555, 4545, 4555}},
        {"volume column B0", effect(0, 0, 0xB0), {4653, 4620, 4584, 4555, 4545, 4555}},
        {"none", effect(0xA, 0x00), {4608, 4608, 4608, 4608, 4608, 4608}},
        {"a new note", note(C4, 0x4, 0x00), {4608, 4608, 4643, 4666, 4670, 4653}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmWriter writer = oneChannel();
        writer.cell(0, 0, 0, note(C4, 0x4, 0x68)).cell(0, 1, 0, c.second);
        XmPlaying song(writer);
        auto out = [] { return int(player.channels[0].outPeriod); };
        EXPECT_EQ(song.record(6, out), (Ticks{4608, 4608, 4643, 4666, 4670, 4653}));
        EXPECT_EQ(song.record(6, out), c.periods);
    }
}

TEST(XmEffects, GlissandoSoundsInSemitones) {
    XmWriter writer = oneChannel();
    writer.cell(0, 0, 0, note(C4, 0xE, 0x31)).cell(0, 1, 0, note(C4 + 2, 0x3, 0x08));
    XmPlaying song(writer);
    song.tick(6);
    EXPECT_EQ(song.record(6, [] { return int(player.channels[0].outPeriod); }),
              (Ticks{4608, 4608, 4544, 4544, 4480, 4480}));
    EXPECT_EQ(period(), 4480);
}

// More per-tick tables: pan slide, tremor, finetune, the combined slides, Amiga slides.
TEST(XmEffects, MoreByTick) {
    struct Case {
        const char* name;
        bool linear;
        XmCellData cell;
        int (*probe)();
        Ticks values;
    } cases[] = {
        {"P40 pan slide right", true, note(C4, 0x19, 0x40), pan, {8, 8, 8, 8, 9, 9}},
        {"P0F pan slide left", true, note(C4, 0x19, 0x0F), pan, {8, 7, 6, 5, 4, 3}},
        {"T11 tremor", true, note(C4, 0x1D, 0x11), outVolume, {64, 64, 0, 0, 64, 64}},
        {"502 porta and slide, no target",
         true,
         note(C4, 0x5, 0x02),
         volume,
         {64, 62, 60, 58, 56, 54}},
        {"610 vibrato and slide up",
         true,
         note(C4, 0x6, 0x10, 0x20),
         volume,
         {16, 17, 18, 19, 20, 21}},
        {"101 in Amiga mode",
         false,
         note(C4, 0x1, 0x01),
         period,
         {1712, 1708, 1704, 1700, 1696, 1692}},
        {"volume column tone porta speed",
         true,
         note(C4, 0, 0, 0xF2),
         [] { return int(player.channels[0].portaSpeed); },
         {0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmPlaying song(oneChannel(c.linear).cell(0, 0, 0, c.cell));
        EXPECT_EQ(record(song, 6, c.probe), c.values);
    }
}

// E5x tunes the note of its own row, 0 to -128 and F to +112; the next note takes the sample's
// finetune again.
TEST(XmEffects, SetFinetuneTunesTheRowsNote) {
    struct Case {
        int param, period, hertz;
    } cases[] = {
        {0x50, 4672, 7894},
        {0x58, 4608, 8363},
        {0x5C, 4576, 8608},
        {0x5F, 4552, 8796},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        XmWriter writer = oneChannel();
        writer.cell(0, 0, 0, note(C4, 0xE, c.param)).cell(0, 1, 0, note(C4));
        XmPlaying song(writer);
        song.tick();
        EXPECT_EQ(period(), c.period);
        EXPECT_EQ(hertz(), c.hertz);
        song.tick(6);
        EXPECT_EQ(period(), 4608);
    }
}

// Rxy: every y ticks a new start, with the volume change of x.
TEST(XmEffects, RetriggerVolumeSteps) {
    struct Case {
        int param;
        Ticks volumes;
    } cases[] = {
        {0x11, {30, 29, 28, 27}}, {0x21, {30, 28, 26, 24}}, {0x31, {30, 26, 22, 18}},
        {0x41, {30, 22, 14, 6}},  {0x51, {30, 14, 0, 0}},   {0x61, {30, 20, 13, 8}},
        {0x71, {30, 15, 7, 3}},   {0x81, {30, 30, 30, 30}}, {0x91, {30, 31, 32, 33}},
        {0xA1, {30, 32, 34, 36}}, {0xB1, {30, 34, 38, 42}}, {0xC1, {30, 38, 46, 54}},
        {0xD1, {30, 46, 62, 64}}, {0xE1, {30, 45, 64, 64}}, {0xF1, {30, 60, 64, 64}},
        {0x62, {30, 30, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        XmWriter writer(1);
        writer.tempo(4, 125).instrument(1, plainInstrument(30));
        writer.cell(0, 0, 0, note(C4, 0x1B, c.param));
        XmPlaying song(writer);
        EXPECT_EQ(record(song, 4, volume), c.volumes);
    }
}

// 9xx starts the note xx x 256 frames in (bytes, or words for 16-bit data); at or past the
// sample's end nothing plays.
TEST(XmEffects, SampleOffsetUpToTheEnd) {
    struct Case {
        const char* name;
        bool sixteenBit;
        int param;
        int offset, trigger, volume;
    } cases[] = {
        {"8-bit inside", false, 0x01, 256, 1, 64},
        {"8-bit at the end", false, 0x02, 0, 0, 0},
        {"16-bit inside", true, 0x01, 512, 1, 64},
        {"16-bit at the end", true, 0x02, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmInstrumentData instrument = plainInstrument();
        instrument.samples[0].values = std::vector<int>(512, 10);
        instrument.samples[0].sixteenBit = c.sixteenBit;
        XmWriter writer(1);
        writer.instrument(1, instrument).cell(0, 0, 0, note(C4, 0x9, c.param));
        XmPlaying song(writer);
        song.tick();
        EXPECT_EQ(song.channel(0).trigger, c.trigger);
        if (c.trigger != 0) {
            EXPECT_EQ(song.channel(0).sampleOffset, c.offset);
        }
        EXPECT_EQ(volume(), c.volume);
    }
}

// Lxx moves the envelope; Kxx lets the key go at its tick.
TEST(XmEnvelopes, SetPositionAndKeyOffByTick) {
    XmInstrumentData instrument = plainInstrument();
    instrument.volume = {.points = {{0, 64}, {8, 0}}, .flags = 1};
    instrument.fadeout = 0xFFF;
    XmWriter writer(1);
    writer.instrument(1, instrument).cell(0, 0, 0, note(C4, 0x15, 0x04));
    XmPlaying set(writer);
    EXPECT_EQ(record(set, 3, outVolume), (Ticks{32, 24, 16}));

    struct Case {
        int param;
        Ticks keyOn;
    } cases[] = {
        {0x00, {0, 0, 0, 0, 0, 0}},
        {0x02, {1, 1, 0, 0, 0, 0}},
        {0x05, {1, 1, 1, 1, 1, 0}},
        {0x06, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        XmWriter keyed(1);
        keyed.instrument(1, instrument).cell(0, 0, 0, note(C4, 0x14, c.param));
        XmPlaying key(keyed);
        EXPECT_EQ(key.record(6, [] { return int(xm::extra(player.channels[0]).keyOn); }), c.keyOn);
    }
}

// The instrument's vibrato moves the output around the note by the wave (+-64) x depth / 64
// linear units, 64 a semitone: depth 8 swings +-8 (12.5 cents), depth 15 +-15 (23 cents).
// The sweep takes the depth up over its ticks. The note's period stays.
TEST(XmEnvelopes, AutoVibratoDepthAndSweep) {
    struct Case {
        int depth, sweep;
        Ticks periods;
    } cases[] = {
        {8, 0, {4608, 4613, 4616, 4613, 4608, 4603, 4600, 4603}},
        {15, 0, {4608, 4618, 4623, 4618, 4608, 4598, 4593, 4598}},
        {15, 4, {4608, 4610, 4615, 4615, 4608, 4598, 4593, 4598}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sweep);
        XmInstrumentData instrument = plainInstrument();
        instrument.vibratoDepth = c.depth;
        instrument.vibratoSweep = c.sweep;
        instrument.vibratoRate = 32; // an eighth of the cycle a tick
        XmWriter writer(1);
        writer.instrument(1, instrument).cell(0, 0, 0, note(C4));
        XmPlaying song(writer);
        EXPECT_EQ(song.record(8, [] { return int(player.channels[0].outPeriod); }), c.periods);
        EXPECT_EQ(period(), 4608);
    }
}

// Patterns of their own length, B, D (decimal) and E6x, and the restart position.
TEST(XmFlow, RowsOfEachPattern) {
    XmWriter writer = oneChannel();
    writer.orders({0, 1}).restart(1).pattern(0, 3).pattern(1, 2);
    XmPlaying song(writer);
    song.tick();
    EXPECT_EQ(song.readRows(6),
              (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 0}, {1, 1}}));
}

TEST(XmFlow, JumpBreakAndLoop) {
    XmWriter writer = oneChannel();
    writer.orders({0, 1, 2}).pattern(0, 4).pattern(1, 200).pattern(2, 4);
    writer.cell(0, 1, 0, effect(0xD, 0x12)); // break to row 12 of the next order
    writer.cell(1, 12, 0, effect(0xE, 0x60)).cell(1, 13, 0, effect(0xE, 0x62));
    writer.cell(1, 14, 0, effect(0xB, 0x02));
    XmPlaying song(writer);
    song.tick();
    using Rows = std::vector<std::pair<int, int>>;
    EXPECT_EQ(song.readRows(1), (Rows{{0, 1}}));
    EXPECT_EQ(song.readRows(8),
              (Rows{{1, 12}, {1, 13}, {1, 12}, {1, 13}, {1, 12}, {1, 13}, {1, 14}, {2, 0}}));
}

// FT2 starts the pattern after an E60 on row R at row R too, unless a B or D came after it.
TEST(XmFlow, LoopStartCarriesIntoTheNextPattern) {
    using Rows = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        int breakRow; // the row of pattern 0 with a D00 after the E60 on row 1; -1 none
        Rows rows;
    } cases[] = {
        {"no break", -1, {{0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {2, 0}}},
        {"break after it", 2, {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmWriter writer = oneChannel();
        writer.orders({0, 1, 2}).pattern(0, 4).pattern(1, 4).pattern(2, 4);
        writer.cell(0, 1, 0, effect(0xE, 0x60));
        if (c.breakRow >= 0) writer.cell(0, c.breakRow, 0, effect(0xD, 0x00));
        XmPlaying song(writer);
        song.tick();
        EXPECT_EQ(song.readRows(int(c.rows.size())), c.rows);
    }
}

// EE2 holds the row for two more rows' worth of ticks; FT2 does not repeat the row's other
// effects meanwhile, so the EB1 beside it lowers the volume once.
TEST(XmFlow, PatternDelayActsOnceOnTheRowsEffects) {
    XmWriter writer(2);
    writer.tempo(3, 125).instrument(1, plainInstrument());
    writer.cell(0, 0, 0, note(C4, 0xE, 0xB1)).cell(0, 0, 1, effect(0xE, 0xE2));
    XmPlaying song(writer);
    const Ticks rows = song.record(12, [] { return int(player.lastRead.count); });
    EXPECT_EQ(rows, (Ticks{1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(volume(), 63);
}

// F00 leaves speed and tempo as they were.
TEST(XmFlow, ZeroSpeedIsIgnored) {
    XmPlaying song(oneChannel().cell(0, 0, 0, effect(0xF, 0x00)));
    song.tick();
    EXPECT_EQ(player.speed, 6);
    EXPECT_EQ(player.tempo, 125);
    EXPECT_EQ(song.readRows(2), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}}));
}

// FT2 plays row 0 on the first tick: a note there sounds at once, and the song's rows follow
// every `speed` ticks from there.
TEST(XmFlow, FirstRowSoundsAtOnce) {
    XmWriter writer = oneChannel(true, 3);
    writer.cell(0, 0, 0, note(C4)).cell(0, 1, 0, note(C4 + 12));
    XmPlaying song(writer);
    EXPECT_EQ(song.recordTriggers(0, 4), (Ticks{1, 0, 0, 1}));
    Loaded loaded = loadXm(writer);
    std::vector<int64_t> ticks;
    traceRows(*loaded.song, 7, [&](const RowReport& report) { ticks.push_back(report.tick); });
    EXPECT_EQ(ticks, (std::vector<int64_t>{1, 4, 7}));
}

TEST(XmFlow, SpeedAndTempo) {
    XmPlaying song(oneChannel().cell(0, 0, 0, effect(0xF, 0x03)).cell(0, 1, 0, effect(0xF, 0x90)));
    song.tick();
    EXPECT_EQ(player.speed, 3);
    song.tick(3);
    EXPECT_EQ(player.tempo, 0x90);
}

} // namespace
} // namespace gf1::test
