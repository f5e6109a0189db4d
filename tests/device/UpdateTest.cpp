// The per-tick voice update, note starts, and single samples beside the song, on the card.
#include "CardRig.h"
#include "Songs.h"
#include "TraceText.h"

#include "sequencer/Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace gf1::test {
namespace {

using Lines = std::vector<std::string>;

uint16_t low(uint32_t address) {
    return uint16_t(address << 9);
}
uint16_t high(uint32_t address) {
    return uint16_t(address >> 7);
}

std::string reg8(int voice, int reg, int value) {
    return describe(RegisterWrite{voice, uint8_t(reg), uint16_t(value), 8, false});
}
std::string reg16(int voice, int reg, int value) {
    return describe(RegisterWrite{voice, uint8_t(reg), uint16_t(value), 16, false});
}

// The writes of a ramp from the present volume up or down to volume index `to`.
Lines rampWrites(int voice, uint16_t from, int to, uint8_t mode) {
    uint16_t target = GusDevice::volumeTable[size_t(to)];
    uint16_t lo = std::min(from, target), hi = std::max(from, target);
    if (from > target) mode |= 0x40;
    hi = std::min<uint16_t>(hi, 0xFC00);
    return {reg8(voice, 0x0D, 0x03),    reg8(voice, 0x0D, 0x03),  reg8(voice, 0x07, lo >> 8),
            reg8(voice, 0x08, hi >> 8), reg16(voice, 0x09, from), reg8(voice, 0x0D, mode),
            reg8(voice, 0x0D, mode)};
}

Lines concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A 4-channel song bound to the Player on an open device; the tests then set the channels and
// call the voice update as the interrupt would, with interrupts off.
class Update : public ::testing::Test {
protected:
    void SetUp() override {
        loaded = mustLoad(toneSong());
        ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
        Player::play(*loaded.song);
        sample = &loaded.song->samples[0];
        rig.trace().clear();
    }
    void TearDown() override { loaded.song->stop(); }

    void setVolume(int voice, uint16_t volume) {
        InterruptsOff off(rig.interrupts());
        rig.device().selectVoice(voice);
        rig.device().gf1Write16(0x09, volume); // current volume
        rig.trace().clear();
    }
    // A note waiting on channel n, as row decoding leaves it.
    Channel& note(int n, int period = 428, int volume = 64, int pan = 3) {
        Channel& channel = player.channels[n];
        channel.trigger = 1;
        channel.period = channel.outPeriod = period;
        channel.volume = channel.outVolume = int8_t(volume);
        channel.pan = uint8_t(pan);
        channel.sample = 0;
        return channel;
    }
    std::vector<RegisterWrite> update() {
        {
            InterruptsOff off(rig.interrupts());
            rig.device().updateVoices();
        }
        return registerWrites(rig.trace().take());
    }
    static std::vector<RegisterWrite> ofVoice(const std::vector<RegisterWrite>& writes, int v) {
        std::vector<RegisterWrite> out;
        for (const RegisterWrite& w : writes)
            if (w.voice == v) out.push_back(w);
        return out;
    }
    // The writes that start `s` on voice v at `current`, after the volume ramp.
    // 8-bit samples; an unlooped one ends on the last of the 8 zeros behind its data.
    static Lines startWrites(int v, const Sample& s, uint32_t current) {
        const uint32_t end = s.loopLength + ((s.flags & SAMPLE_LOOPED) != 0 ? 0 : 7);
        return {reg16(v, 0x0B, low(current)),      reg16(v, 0x0A, high(current)),
                reg16(v, 0x02, high(s.loopStart)), reg16(v, 0x03, low(s.loopStart)),
                reg16(v, 0x04, high(end)),         reg16(v, 0x05, low(end)),
                reg8(v, 0x00, s.flags & 0xFC),     reg8(v, 0x00, s.flags & 0xFC)};
    }

    CardRig rig;
    Loaded loaded;
    Sample* sample = nullptr;
};

// A voice at volume 0 (as the reset leaves it) starts the note on the same tick: halt, pitch,
// pan, a ramp up from where it is, the sample's addresses, and the start.
TEST_F(Update, NoteOnASilentVoiceStartsAtOnce) {
    note(0);
    auto writes = ofVoice(update(), 0);
    Lines expected =
        concat({{reg8(0, 0x00, 0x03), reg8(0, 0x00, 0x03), reg16(0, 0x01, 192), reg8(0, 0x0C, 3)},
                rampWrites(0, 0, 64, 0),
                startWrites(0, *sample, sample->cardAddress)});
    EXPECT_EQ(describe(writes), expected);
    EXPECT_EQ(player.channels[0].trigger, 0);
    EXPECT_EQ(player.channels[0].lastVolume, 64);
}

// A sounding voice only fades, with the ramp-end interrupt; the note waits.
TEST_F(Update, NoteOnASoundingVoiceFadesFirst) {
    setVolume(1, 0xF000);
    note(1);
    auto writes = ofVoice(update(), 1);
    EXPECT_EQ(describe(writes), rampWrites(1, 0xF000, 0, 0x20)); // control 0x60
    EXPECT_EQ(player.channels[1].trigger, 1);
}

// At volumeTable[0] a fade would start no ramp and raise no interrupt: the note starts. So does
// it on any quieter voice, down to silence and below the 1600 threshold.
TEST_F(Update, SilentMeansAtOrBelowTheTablesZero) {
    constexpr uint16_t quiet[] = {0x0000, 0x0630, 0x0640, 0x2000, 0x4E20};
    for (uint16_t volume : quiet) {
        setVolume(2, volume);
        note(2);
        update();
        EXPECT_EQ(player.channels[2].trigger, 0) << std::hex << volume;
    }
    setVolume(2, 0x4E30); // the next step of the card's 12-bit volume
    note(2);
    update();
    EXPECT_EQ(player.channels[2].trigger, 1);
}

// Scaled volume: outVolume x masterVolume / 255, applied only when outVolume changes.
TEST_F(Update, VolumeFollowsTheMasterVolumeOnChange) {
    struct Case {
        int outVolume, master, index;
    } cases[] = {{64, 255, 64}, {64, 128, 32}, {64, 0, 0}, {40, 200, 31}};
    for (const Case& c : cases) {
        setVolume(0, 0);
        player.masterVolume = c.master;
        Channel& channel = player.channels[0];
        channel.outVolume = int8_t(c.outVolume);
        channel.lastVolume = 99;
        channel.outPeriod = 856;
        channel.pan = 12;
        auto writes = ofVoice(update(), 0);
        Lines expected =
            concat({rampWrites(0, 0, c.index, 0), {reg16(0, 0x01, 96), reg8(0, 0x0C, 12)}});
        EXPECT_EQ(describe(writes), expected) << c.outVolume << " x " << c.master;
        EXPECT_EQ(channel.lastVolume, c.outVolume);
    }
    // The master volume alone changes nothing until the channel's volume does.
    player.masterVolume = 17;
    auto writes = ofVoice(update(), 0);
    EXPECT_EQ(describe(writes), (Lines{reg16(0, 0x01, 96), reg8(0, 0x0C, 12)}));
}

TEST_F(Update, OnlyTheSongsChannelsAreTouched) {
    auto writes = update();
    std::set<int> voices;
    for (const RegisterWrite& w : writes)
        voices.insert(w.voice);
    EXPECT_EQ(voices, (std::set<int>{0, 1, 2, 3}));
}

// An offset at or past the end: a looped sample goes on at its loop start, an unlooped one
// starts at its end (silent), never outside the start and end registers.
TEST_F(Update, SampleOffsetPastTheEndStaysInside) {
    Channel& channel = note(0);
    channel.sampleOffset = 0xFF00;
    auto writes = ofVoice(update(), 0);
    ASSERT_GE(writes.size(), 8u);
    Lines tail = describe(std::vector<RegisterWrite>(writes.end() - 8, writes.end()));
    EXPECT_EQ(tail, startWrites(0, *sample, sample->loopStart));

    // Exactly at the end of a sample looped to its end: the loop start, not the end address.
    ASSERT_EQ(sample->loopLength, sample->cardAddress + sample->length);
    note(0).sampleOffset = int32_t(sample->length);
    writes = ofVoice(update(), 0);
    ASSERT_GE(writes.size(), 8u);
    tail = describe(std::vector<RegisterWrite>(writes.end() - 8, writes.end()));
    EXPECT_EQ(tail, startWrites(0, *sample, sample->loopStart));

    Sample once;
    once.data = new uint8_t[64]();
    once.length = 64;
    ASSERT_EQ(rig.device().uploadSample(once), SND_OK);
    player.samples = &once;
    note(0).sampleOffset = 100;
    writes = ofVoice(update(), 0);
    tail = describe(std::vector<RegisterWrite>(writes.end() - 8, writes.end()));
    EXPECT_EQ(tail, startWrites(0, once, once.loopLength));

    note(0).sampleOffset = 10; // inside: plays from there
    writes = ofVoice(update(), 0);
    tail = describe(std::vector<RegisterWrite>(writes.end() - 8, writes.end()));
    EXPECT_EQ(tail, startWrites(0, once, once.cardAddress + 10));
    player.samples = loaded.song->samples;
}

TEST_F(Update, SixteenBitSamplesGetWordAddresses) {
    Sample wide;
    wide.data = new uint8_t[256]();
    wide.length = 256;
    wide.flags = SAMPLE_16BIT | SAMPLE_LOOPED;
    wide.loopStart = 64;
    wide.loopLength = 128;
    ASSERT_EQ(rig.device().uploadSample(wide), SND_OK);
    player.samples = &wide;
    note(0).sampleOffset = 32;
    auto writes = ofVoice(update(), 0);
    const uint32_t current = GusDevice::address16(wide.cardAddress + 32);
    const uint32_t start = GusDevice::address16(wide.loopStart);
    const uint32_t end = GusDevice::address16(wide.loopLength);
    Lines tail = describe(std::vector<RegisterWrite>(writes.end() - 8, writes.end()));
    EXPECT_EQ(tail, (Lines{reg16(0, 0x0B, low(current)), reg16(0, 0x0A, high(current)),
                           reg16(0, 0x02, high(start)), reg16(0, 0x03, low(start)),
                           reg16(0, 0x04, high(end)), reg16(0, 0x05, low(end)), reg8(0, 0x00, 0x0C),
                           reg8(0, 0x00, 0x0C)}));
    player.samples = loaded.song->samples;
}

// A note whose sample never reached the card is halted and not started.
TEST_F(Update, NoteWithoutCardDataStaysHalted) {
    Sample none;
    player.samples = &none;
    note(0);
    auto writes = ofVoice(update(), 0);
    EXPECT_EQ(describe(writes), (Lines{reg8(0, 0x00, 0x03), reg8(0, 0x00, 0x03)}));
    EXPECT_EQ(player.channels[0].trigger, 0);
    player.samples = loaded.song->samples;
}

// playSample: pan's low nibble, the sample's own period and volume, one bracket throughout.
TEST_F(Update, PlaySampleOnAFreeVoice) {
    sample->period = 214;
    sample->volume = 32;
    player.masterVolume = 10; // not applied to single samples
    for (int voice = rig.device().allocVoice(); voice != 9; voice = rig.device().allocVoice())
        ASSERT_GE(voice, 0); // voice 9 taken from the bitmap, as a client would
    rig.device().playSample(9, 0x17, *sample);
    auto accesses = rig.trace().take();
    for (const PortAccess& a : accesses)
        EXPECT_FALSE(a.interruptsEnabled) << describe(a);
    EXPECT_TRUE(rig.interrupts().enabled());
    auto writes = registerWrites(accesses);
    Lines expected = concat(
        {rampWrites(9, 0, 0, 0), {reg8(9, 0x00, 0x03), reg8(9, 0x00, 0x03), reg8(9, 0x0C, 7)}});
    // The second ramp starts from wherever the first got to: read it from the trace.
    const uint16_t reached = writes[expected.size() + 4].value;
    expected = concat({expected,
                       rampWrites(9, reached, 32, 0),
                       {reg16(9, 0x01, 384)},
                       startWrites(9, *sample, sample->cardAddress)});
    EXPECT_EQ(describe(writes), expected);
}

TEST_F(Update, StopVoiceRampsDownAndHalts) {
    setVolume(6, 0xE000);
    rig.device().stopVoice(6);
    auto accesses = rig.trace().take();
    for (const PortAccess& a : accesses)
        EXPECT_FALSE(a.interruptsEnabled) << describe(a);
    EXPECT_EQ(describe(registerWrites(accesses)),
              concat({rampWrites(6, 0xE000, 0, 0), {reg8(6, 0x00, 0x03), reg8(6, 0x00, 0x03)}}));
}

// The whole path on the card: a second note on a sounding voice fades it, the card's ramp-end
// interrupt reaches serviceVoiceInterrupts, and the note starts there, between two ticks.
TEST(UpdateOnTheCard, FadeEndInterruptStartsTheWaitingNote) {
    CardRig rig;
    ModWriter writer = toneSong();
    writer.cell(0, 1, 0, 1, 214);
    Loaded loaded = mustLoad(writer);
    ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
    rig.device().startSong(*loaded.song);
    const uint64_t tick = uint64_t(rig.frameRateHz() / 50);
    rig.run(tick * 11 + tick / 2); // past the tick before row 1
    rig.trace().clear();
    rig.run(tick * 2); // row 1: the fade, its end, and the next tick
    auto after = rig.trace().take();
    EXPECT_EQ(player.channels[0].trigger, 0);

    // In order: the fade (voice 0, down, with interrupt), then the start with the new pitch
    // (freqTable[214] = 384 at 14 voices) in a service that read a voice report before it:
    // serviceVoiceInterrupts, not the tick's update.
    int reg = -1, voice = -1;
    size_t serviceStart = 0, fadeAt = after.size(), startAt = after.size();
    for (size_t i = 0; i < after.size() && startAt == after.size(); ++i) {
        const PortAccess& a = after[i];
        if (a.direction != PortDirection::out) continue;
        if (a.port == 0xA0 && a.value == 0x63) serviceStart = i;
        if (a.port == 0x322) voice = a.value;
        if (a.port == 0x323) reg = a.value;
        if (a.port == 0x325 && reg == 0x0D && voice == 0 && a.value == 0x60 &&
            fadeAt == after.size())
            fadeAt = i;
        if (a.port == 0x324 && reg == 0x01 && voice == 0 && a.value == 384) startAt = i;
    }
    ASSERT_LT(fadeAt, startAt);
    ASSERT_LT(startAt, after.size());
    bool reportRead = false;
    for (size_t i = serviceStart; i < startAt; ++i)
        if (after[i].port == 0x323 && after[i].value == 0x8F) reportRead = true;
    EXPECT_TRUE(reportRead);
    rig.device().stopSong(*loaded.song);
    rig.device().freeSong(*loaded.song);
}

// A ramp lands on its target: one looped note at volume 64 or 48, reached from silence, from 32
// and from 16, settles at exactly the table's value (the card ramps only to a 16th of it, and
// stops at the last step before the end).
TEST(UpdateOnTheCard, VolumeSettlesOnTheTableValueWhateverItCameFrom) {
    for (int target : {64, 48}) {
        for (int from : {-1, 32, 16}) { // -1: the note starts at the target from silence
            CardRig rig;
            ModWriter writer = toneSong();
            writer.cell(0, 0, 0, 1, 428, 0xC, from >= 0 ? from : target);
            if (from >= 0) writer.cell(0, 1, 0, 0, 0, 0xC, target);
            Loaded loaded = mustLoad(writer);
            ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
            rig.device().startSong(*loaded.song);
            rig.run(uint64_t(rig.frameRateHz() / 50 * 16)); // rows 0 and 1 and some ticks after
            const uint32_t volume = rig.cardVoice(0).volume;
            const uint32_t expected = GusDevice::volumeTable[size_t(target)] >> 4;
            std::printf("volume %d from %s: 0x%03X (table 0x%03X)\n", target,
                        from < 0 ? "silence" : std::to_string(from).c_str(), volume, expected);
            EXPECT_EQ(volume, expected) << target << " from " << from;
            EXPECT_FALSE(rig.cardVoice(0).ramping()) << target << " from " << from;
            rig.device().stopSong(*loaded.song);
            rig.device().freeSong(*loaded.song);
        }
    }
}

} // namespace
} // namespace gf1::test
