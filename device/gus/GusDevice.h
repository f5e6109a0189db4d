// The Gravis UltraSound (GF1) driver: every card access goes through the platform's port layer.
#pragma once

#include "device/SoundDevice.h"
#include "platform/InterruptFlag.h"
#include "platform/Platform.h"
#include "sequencer/Channel.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace gf1 {

class GusDevice : public SoundDevice {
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
    void selectVoice(int32_t voice) { out8(voiceSelectPort, uint8_t(voice)); }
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
    static constexpr int32_t MIN_TEMPO = 32;
    static constexpr int32_t MAX_TEMPO = 255;
    // Indexed by tempo - MIN_TEMPO.
    static const std::array<uint8_t, MAX_TEMPO - MIN_TEMPO + 1> timerCountTable;

    // Card-memory heap and upload (GusHeap.cpp).
    SoundError dramAlloc(uint32_t size, uint32_t& address);
    SoundError dramFree(uint32_t size, uint32_t address);
    void initDramHeap();

    // Voice control on the selected voice (GusVoice.cpp).
    void buildFrequencyTable();
    void setFrequency(int32_t period);
    // The frequency-control value for a rate in Hz, rounded to the nearest register step: the
    // one conversion behind the period table and the formats whose pitch is a frequency.
    uint16_t frequencyValue(uint32_t rateHz) const;
    static uint32_t address16(uint32_t address);
    uint8_t setVoiceAddresses(uint32_t current, uint32_t start, uint32_t end, uint8_t flags);
    void startVoice(uint8_t control);
    void haltVoice();
    void haltRamp();
    void rampVolume(int32_t index, uint8_t mode);
    void setPan(uint8_t pan);
    static const std::array<uint16_t, 65> volumeTable;

    // The per-tick transfer of the channels to their voices (GusUpdate.cpp).
    void updateVoices();
    void retriggerVoice(int32_t voice);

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
    uint32_t dramHead = 0;
    uint32_t dramBase;

    static constexpr int32_t MAX_PERIOD = 1814;
    std::array<uint16_t, MAX_PERIOD + 1> freqTable{};
    int32_t frequencyDivisor = 0; // 617400 / voiceCount, set with the table

private:
    void out8(uint32_t port, uint8_t value) { platform_.ports.out8(uint16_t(port), value); }
    uint8_t in8(uint32_t port) { return platform_.ports.in8(uint16_t(port)); }
    InterruptsOff interruptsOff() { return InterruptsOff(platform_.interrupts); }
    uint8_t scaledVolume(const Channel& channel) const;
    void setChannelFrequency(const Channel& channel);
    void programTimerFor(int32_t tempo);

    Platform platform_;
};

// The device whose serviceInterrupt the interrupt entry calls; set by open.
extern std::atomic<GusDevice*> activeDevice;

// The routine placed on the card's vector: services activeDevice, ignores an empty one.
void interruptEntry();

} // namespace gf1
