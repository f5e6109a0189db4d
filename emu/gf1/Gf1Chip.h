// The GF1 chip: register file, card memory, 32 voices, timers, voice IRQ reports and the chip's
// interrupt line. The board around it (GusCard) decodes the ports and routes the line.
#pragma once

#include "emu/gf1/CardMemory.h"
#include "emu/gf1/Gf1Timers.h"
#include "emu/gf1/Voice.h"
#include "emu/gf1/VoiceEngine.h"

#include <array>
#include <cstdint>
#include <memory>

namespace gf1 {

class Gf1Chip {
public:
    static constexpr uint32_t VOICES = 32;

    explicit Gf1Chip(uint32_t memoryBytes);

    // 3X2 voice select and 3X3 register select: they read back the last value written.
    void writeVoiceSelect(uint8_t value) { voiceSelect_ = value; }
    uint8_t voiceSelect() const { return voiceSelect_; }
    void writeRegisterSelect(uint8_t value) { registerSelect_ = value; }
    uint8_t registerSelect() const { return registerSelect_; }
    // 3X4 and 3X5 data ports.
    void writeDataLow(uint8_t value);
    void writeDataHigh(uint8_t value);
    void writeData16(uint16_t value);
    uint8_t readDataLow();
    uint8_t readDataHigh();
    uint16_t readData16();
    // 3X7: one byte at the address in 0x43/0x44, no auto-increment.
    void writeDram(uint8_t value) { memory_.write(dramAddress(), value); }
    uint8_t readDram() const { return memory_.read(dramAddress()); }

    // B+6 IRQ status; B+8/B+9 timer interface.
    uint8_t irqStatus() const;
    void writeTimerIndex(uint8_t value) { timers_.writeIndex(value); }
    void writeTimerData(uint8_t value);
    uint8_t timerStatus() const { return timers_.status(); }
    uint8_t timerData() const { return timers_.data(); }

    // High while any enabled source is pending: the timer IRQ flags, and the wave and ramp
    // reports while register 0x4C bit 2 (master IRQ enable) is set.
    bool lineHigh() const {
        return timers_.irqFlags() != 0 || ((reset_ & 0x04) && (wavePending_ | rampPending_) != 0);
    }
    // The number of frames (1..limit) to render before the line may rise: the caller renders
    // that many, then looks at the line. While the line is high nothing new can raise it.
    uint32_t framesUntilLineRises(uint32_t limit) const;
    // Renders frames as interleaved stereo and advances the chip's time.
    void render(int16_t* interleavedStereo, uint32_t frames);

    // The loudest sum of the voices on either side since the meter was last read, before the
    // DAC's clamp: how far the mix overshoots 16 bits. Off until first asked for.
    void meterMix(bool on) { metering_ = on; }
    int32_t takeMixPeak() {
        int32_t peak = mixPeak_;
        mixPeak_ = 0;
        return peak;
    }

    uint32_t activeVoices() const { return (activeVoices_ & 0x1F) + 1u; }
    uint64_t ticks() const { return ticks_; }
    // 617 400 / N frames per second, N from register 0x0E (active voices).
    double frameRateHz() const { return 617400.0 / activeVoices(); }

    // A chip that never consumes the reports of these voices (bit n: voice n): reading 0x8F
    // presents the report again and again, and the status bits stay. For testing how a driver
    // copes with a card that will not go quiet.
    void holdReports(uint32_t voiceMask) { heldReports_ = voiceMask; }

    // Direct views for tests and benchmarks; the driver sees only the ports.
    const Voice& voice(uint32_t index) const { return voices_[index]; }
    Voice& voice(uint32_t index) { return voices_[index]; }
    const CardMemory& memory() const { return memory_; }
    CardMemory& memory() { return memory_; }

private:
    struct ReadForm {
        bool exists = false;
        bool wide = false;
        uint16_t value = 0;
    };

    // The 16-bit registers: 0x01-0x05, 0x09-0x0B and 0x43.
    static bool isWide(uint8_t reg) {
        constexpr uint32_t WIDE_VOICE_REGISTERS = 0x0E3E; // bit n: register n
        return reg == 0x43 || (reg < 16 && ((WIDE_VOICE_REGISTERS >> reg) & 1));
    }
    Voice& selectedVoice() { return voices_[voiceSelect_ & 0x1F]; }
    uint32_t dramAddress() const { return (uint32_t(dramHigh_ & 0x0F) << 16) | dramLow_; }

    void writeRegister8(uint8_t reg, uint8_t value);
    void writeRegister16(uint8_t reg, uint16_t value);
    ReadForm readRegister(uint8_t reg);
    void writeReset(uint8_t value);
    uint8_t consumeReport();
    void refreshPending();
    void refreshPendingOf(uint32_t index);

    CardMemory memory_;
    std::array<Voice, VOICES> voices_{};
    Gf1Timers timers_;
    std::unique_ptr<VoiceScratch> scratch_;
    std::unique_ptr<int32_t[]> mixLeft_;
    std::unique_ptr<int32_t[]> mixRight_;

    uint8_t voiceSelect_ = 0;
    uint8_t registerSelect_ = 0;
    uint8_t latchedLow_ = 0;
    uint8_t bus_ = 0; // the last byte on the chip's data bus
    uint16_t dramLow_ = 0;
    uint8_t dramHigh_ = 0;
    uint8_t activeVoices_ = 0xCD; // 14 voices
    uint8_t dmaControl_ = 0;
    uint8_t samplingControl_ = 0;
    uint8_t reset_ = 0; // held in reset until a driver starts the chip
    uint8_t lastReportVoice_ = 0;
    uint32_t wavePending_ = 0; // bit n: voice n's wave IRQ (bit 7 of 0x80)
    uint32_t rampPending_ = 0; // bit n: voice n's ramp IRQ (bit 7 of 0x8D)
    uint32_t heldReports_ = 0; // reports that reading does not consume
    uint64_t ticks_ = 0;
    bool metering_ = false;
    int32_t mixPeak_ = 0;
};

} // namespace gf1
