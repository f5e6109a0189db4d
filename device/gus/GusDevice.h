// The Gravis UltraSound (GF1) driver: every card access goes through the platform's port layer.
#pragma once

#include "device/SoundDevice.h"
#include "device/gus/CardHeap.h"
#include "platform/InterruptFlag.h"
#include "platform/Platform.h"
#include "sequencer/TickTimer.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace gf1 {

struct VoiceOutput;
class CardPlan;

// Open (or prepareSong) before anything else; operations on a closed device touch no port and
// report SND_ERR_NO_CARD or do nothing. startSong plays and freeSong frees only the song
// prepared last (freeSong once).
// playSample needs an uploaded sample and a voice taken from the bitmap. Foreground calls come
// from one thread; the interrupt entry alone calls serviceInterrupt.
class GusDevice : public SoundDevice, private SongPlayback, private HeapMemory {
public:
    // Remembers the platform; touches no hardware.
    explicit GusDevice(const Platform& platform);
    ~GusDevice() override;

    // SoundDevice, in slot order.
    void shutdown() override;
    void serviceInterrupt() override;
    SoundError prepareSong(Song& song, int32_t extraVoices) override;
    SoundError uploadSample(Sample& sample) override;
    SoundError open(int32_t musicVoices, int32_t extraVoices) override;
    void playSample(int32_t voice, int32_t pan, Sample& sample) override;
    void startSong(Song& song) override;
    void stopSong(Song& song) override;
    void stopVoice(int32_t voice) override;
    SoundError freeSong(Song& song) override;

    // Register access forms. None of them brackets the interrupt flag: a caller that must not be
    // interrupted between a select and its data access brackets the whole sequence.
    void selectVoice(int32_t voice) {
        selectedVoice_ = uint32_t(voice) & 0x1F;
        out8(voiceSelectPort, uint8_t(voice));
    }
    void gf1Write8(uint8_t reg, uint8_t value) {
        out8(registerSelectPort, reg);
        out8(dataHighPort, value);
    }
    void gf1Write16(uint8_t reg, uint16_t value) {
        out8(registerSelectPort, reg);
        platform_.ports.out16(uint16_t(dataLowPort), value);
    }
    uint8_t gf1Read8(uint8_t reg) {
        out8(registerSelectPort, reg);
        return platform_.ports.in8(uint16_t(dataHighPort));
    }
    uint16_t gf1Read16(uint8_t reg) {
        out8(registerSelectPort, reg);
        return platform_.ports.in16(uint16_t(dataLowPort));
    }

    // Card memory and mix control (GusRegisters.cpp).
    void gf1Delay();
    uint8_t dramPeek(uint32_t address);
    void dramPoke(uint32_t address, uint32_t value);
    uint32_t dramPeek32(uint32_t address);
    void dramPoke32(uint32_t address, uint32_t value);
    void disableOutput();
    void enableOutput();

    // Detection, reset and configuration (GusDetect.cpp).
    bool probeCard();
    void resetCard();
    void programLatches();
    uint32_t measureDram();
    static const std::array<IrqRow, 16> irqTable;
    static const std::array<uint8_t, 8> dmaTable;

    // Interrupts and the timer (GusInterrupt.cpp).
    void installInterrupt();
    void restoreInterrupt();
    void startTimer();
    void serviceVoiceInterrupts();

    // Card-memory heap and upload (GusHeap.cpp): the heap's rules (CardHeap) on the card's DRAM.
    SoundError dramAlloc(uint32_t size, uint32_t& address);
    SoundError dramFree(uint32_t size, uint32_t address);
    void initDramHeap();
    template <class Visit> bool walkFreeList(Visit&& visit) { return heap.walk(visit); }
    CardHeap heap{*this}; // its free list lives in card memory; open builds it anew

    // Voice control on the selected voice (GusVoice.cpp).
    void buildFrequencyTable();
    // A sample held at a lower rate (Sample::rateShift) is off the table: its rate is computed.
    void setFrequency(int32_t period, uint32_t rateShift = 0);
    // The frequency-control value for a rate in Hz, rounded to the nearest register step: the
    // one conversion behind the period table and the formats whose pitch is a frequency.
    // A sample held at a lower rate (Sample::rateShift) plays its frames that much slower.
    uint16_t frequencyValue(uint32_t rateHz, uint32_t rateShift = 0) const;
    static uint32_t address16(uint32_t address);
    uint8_t setVoiceAddresses(uint32_t current, uint32_t start, uint32_t end, uint8_t flags);
    // The start and end registers alone, as setVoiceAddresses writes them: a running voice
    // changes its loop.
    uint8_t setLoopAddresses(uint32_t start, uint32_t end, uint8_t flags);
    void startVoice(uint8_t control);
    void haltVoice();
    void haltRamp();
    void rampVolume(int32_t index, uint8_t mode);
    void setPan(uint8_t pan);
    // Writes the exact target volume of each voice whose ramp has ended short of it.
    void settleRamps();
    static const std::array<uint16_t, 65> volumeTable;

    // The per-tick transfer of the sequencer's voice table to the card (GusUpdate.cpp).
    void updateVoices();
    void retriggerVoice(int32_t voice);
    // Off: a song whose notes share a pool of voices (voiceNeed) takes as many as it asks for,
    // and the voices the card's minimum of 14 adds. On: at most this many.
    int32_t songVoiceLimit = 0;
    // Whether a note start waits on the voice for its fade to end.
    bool noteWaiting(int32_t voice) const {
        return voice >= 0 && voice < 32 && voiceStates_[size_t(voice)].noteWaiting;
    }

    // The port map, derived from basePort by probeCard.
    uint32_t statusPort = 0;
    uint32_t timerControlPort = 0;
    uint32_t timerDataPort = 0;
    uint32_t latchPort = 0;
    uint32_t voiceSelectPort = 0;
    uint32_t registerSelectPort = 0;
    uint32_t dataLowPort = 0;
    uint32_t dataHighPort = 0;
    uint32_t dramPort = 0;

    uint8_t mixControl;        // shadow of the write-only mix-control register
    uint8_t timerRegister = 0; // 0x46 timer 1, 0x47 timer 2
    uint8_t timerEnable = 0;   // 4 or 8: the 0x45 enable value and the status bit of the timer
    uint8_t timerCount = 0;
    int32_t initialized;

    static constexpr int32_t MAX_PERIOD = 1814;
    std::array<uint16_t, MAX_PERIOD + 1> freqTable{};
    int32_t frequencyDivisor = 0; // 617400 / voiceCount, set with the table

private:
    void out8(uint32_t port, uint8_t value) { platform_.ports.out8(uint16_t(port), value); }
    uint8_t in8(uint32_t port) { return platform_.ports.in8(uint16_t(port)); }
    InterruptsOff interruptsOff() { return InterruptsOff(platform_.interrupts); }
    uint8_t scaledVolume(int8_t volume) const;
    // SongPlayback: a song playing here that goes away or changes its master volume.
    void releaseSong(Song& song) override;
    void masterVolumeChanged(const Song& song) override;
    void setVoiceFrequency(const VoiceOutput& output, uint32_t rateShift);
    // Forgets every voice's note and volume, as a card reset or a new song leaves them.
    void resetVoiceStates() { voiceStates_ = {}; }
    // The timer of the running tick becomes the one in use, with that tick's count loaded.
    void useTimer(int32_t timer);
    void startAlone(int32_t timer);
    // HeapMemory: the heap's words in card DRAM.
    uint32_t peek32(uint32_t address) override;
    void poke32(uint32_t address, uint32_t value) override;
    // Whether a sample's block may run over a bank boundary: an 8-bit one of a song that lets
    // the card hold its samples otherwise than loaded.
    static bool mayCrossBanks(const Song& song, const Sample& sample);
    // Loop offsets from the sample's start again, as loaded, from the card addresses an upload
    // turned them into.
    static void restoreLoopOffsets(Sample& sample);
    // uploadSample, with a block that may cross a bank boundary where no bank has room.
    SoundError placeSample(Sample& sample, bool acrossBanks);
    // The song's samples in the plan's order and forms (GusPlacement.cpp).
    SoundError placeAsPlanned(Song& song, const CardPlan& plan);

    Platform platform_;
    uint32_t selectedVoice_ = 0;
    const Song* preparedSong_ = nullptr; // the song whose samples this heap holds
    Song* playingSong_ = nullptr;        // bound to the Player by startSong
    TickTimer tickTimer_;                // which timer times each tick, and how long
    // Voices whose last ramp may end off its target (the card ramps to a 16th of the table's
    // value and stops a step short), and the exact volume each is to hold.
    uint32_t settling_ = 0;
    std::array<uint16_t, 32> rampTarget_{};
    // What the song's update keeps per voice between ticks.
    struct VoiceState {
        int8_t lastVolume;    // the volume last ramped to: only a change starts a new ramp
        bool noteWaiting;     // a note start waits for the fade's end
        bool sustained;       // the note runs its sustain loop
        bool running;         // started, and not halted since by the update
        const Sample* sample; // of the note started last
        uint8_t rateShift;    // the Sample::rateShift of the note (or single sample) it plays
    };
    void releaseSustain(int32_t voice);
    int32_t preparedVoices_ = 0; // the voices prepareSong gave the song
    int32_t musicVoices_ = 0;    // the voices open kept for a song
    std::array<VoiceState, 32> voiceStates_{};
};

// The device whose serviceInterrupt the interrupt entry calls; set by open.
extern std::atomic<GusDevice*> activeDevice;

// The routine placed on the card's vector: services activeDevice, ignores an empty one.
void interruptEntry();

} // namespace gf1
