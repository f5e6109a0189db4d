// The GF1 register file, its data ports 3X3-3X5 and 3X7, the IRQ source reports of 0x8F, the
// reset rules of register 0x4C and the render loop.
#include "emu/gf1/Gf1Chip.h"

#include "emu/BaseClock.h"
#include "emu/gf1/VoiceKernels.h"

#include <algorithm>
#include <bit>

namespace gf1 {

using namespace voicebits;

namespace {

// The write form of voice control and ramp control: bit 7 stays pending only when bits 7 and 5
// are both written as 1, and a write never sets it.
uint8_t controlWrite(uint8_t old, uint8_t value) {
    uint8_t keep = (value & 0xA0) == 0xA0 ? (old & IRQ_PENDING) : 0;
    return uint8_t((value & 0x7F) | keep);
}

// Address registers: high bits 12..0 = address bits 19..7, low bits 15..0 = address bits 6..0
// and the fraction; start and end keep only four fraction bits.
uint32_t withHigh(uint32_t accumulator, uint16_t value) {
    return (accumulator & 0xFFFF) | (uint32_t(value & 0x1FFF) << 16);
}
uint32_t withLow(uint32_t accumulator, uint16_t value) {
    return (accumulator & ~uint32_t{0xFFFF}) | value;
}

} // namespace

Gf1Chip::Gf1Chip(uint32_t memoryBytes)
    : memory_(memoryBytes), scratch_(std::make_unique<VoiceScratch>()),
      mixLeft_(std::make_unique<int32_t[]>(RENDER_BLOCK_FRAMES)),
      mixRight_(std::make_unique<int32_t[]>(RENDER_BLOCK_FRAMES)) {}

void Gf1Chip::writeDataLow(uint8_t value) {
    latchedLow_ = value;
    bus_ = value;
}

void Gf1Chip::writeDataHigh(uint8_t value) {
    bus_ = value;
    if (registerSelect_ == 0x44) { // DRAM address bits 19..16: every byte of an upload
        dramHigh_ = value;
        return;
    }
    if (isWide(registerSelect_))
        writeRegister16(registerSelect_, uint16_t(latchedLow_ | (value << 8)));
    else
        writeRegister8(registerSelect_, value);
}

void Gf1Chip::writeData16(uint16_t value) {
    latchedLow_ = uint8_t(value);
    bus_ = uint8_t(value >> 8);
    if (registerSelect_ == 0x43) { // DRAM address bits 15..0: every byte of an upload
        dramLow_ = value;
        return;
    }
    if (isWide(registerSelect_)) {
        writeRegister16(registerSelect_, value);
        return;
    }
    // Where documents disagree, this card's choice: an 8-bit voice register takes the high
    // byte, an 8-bit global register ignores a 16-bit write.
    if (registerSelect_ <= 0x0D) writeRegister8(registerSelect_, uint8_t(value >> 8));
}

uint8_t Gf1Chip::readDataLow() {
    ReadForm form = readRegister(registerSelect_);
    if (form.exists) bus_ = uint8_t(form.value);
    return bus_;
}

uint8_t Gf1Chip::readDataHigh() {
    ReadForm form = readRegister(registerSelect_);
    if (form.exists) bus_ = uint8_t(form.wide ? form.value >> 8 : form.value);
    return bus_;
}

uint16_t Gf1Chip::readData16() {
    ReadForm form = readRegister(registerSelect_);
    if (!form.exists) return uint16_t(bus_ * 0x0101);
    if (form.wide) {
        bus_ = uint8_t(form.value >> 8);
        return form.value;
    }
    bus_ = uint8_t(form.value);
    return uint16_t(bus_ * 0x0101);
}

void Gf1Chip::writeRegister8(uint8_t reg, uint8_t value) {
    Voice& voice = selectedVoice();
    switch (reg) {
    case 0x00: // voice control
        voice.control = controlWrite(voice.control, value);
        refreshPendingOf(voiceSelect_ & 0x1F);
        return;
    case 0x06: voice.rampRate = value; return;   // ramp rate
    case 0x07: voice.rampStart = value; return;  // ramp start
    case 0x08: voice.rampEnd = value; return;    // ramp end
    case 0x0C: voice.pan = value & 0x0F; return; // pan
    case 0x0D: {                                 // ramp control
        bool wasRamping = voice.ramping();
        voice.rampControl = controlWrite(voice.rampControl, value);
        // A ramp counts its 8^R frames from the write that starts it.
        if (!wasRamping && voice.ramping()) voice.rampPhase = 0;
        refreshPendingOf(voiceSelect_ & 0x1F);
        return;
    }
    case 0x0E: activeVoices_ = value; return;           // active voices
    case 0x41: dmaControl_ = value & 0xBF; return;      // DRAM DMA control; bit 6 is read-only
    case 0x44: dramHigh_ = value; return;               // DRAM address bits 19..16
    case 0x45: timers_.writeControl(value); return;     // timer control
    case 0x46: timers_.writeReload(0, value); return;   // timer 1 reload
    case 0x47: timers_.writeReload(1, value); return;   // timer 2 reload
    case 0x49: samplingControl_ = value & 0xBF; return; // sampling control
    case 0x4C: writeReset(value); return;               // reset
    default: return;                                    // no such register, or a read-only one
    }
}

void Gf1Chip::writeRegister16(uint8_t reg, uint16_t value) {
    Voice& voice = selectedVoice();
    switch (reg) {
    case 0x01: voice.frequency = value; return;                            // frequency control
    case 0x02: voice.start = withHigh(voice.start, value); return;         // start high
    case 0x03: voice.start = withLow(voice.start, value & 0xFFE0); return; // start low
    case 0x04: voice.end = withHigh(voice.end, value); return;             // end high
    case 0x05: voice.end = withLow(voice.end, value & 0xFFE0); return;     // end low
    case 0x09: voice.volume = value >> 4; return;                          // current volume
    case 0x0A: voice.position = withHigh(voice.position, value); return;   // position high
    case 0x0B: voice.position = withLow(voice.position, value); return;    // position low
    case 0x43: dramLow_ = value; return; // DRAM address bits 15..0
    default: return;
    }
}

Gf1Chip::ReadForm Gf1Chip::readRegister(uint8_t reg) {
    const Voice& voice = selectedVoice();
    switch (reg) {
    case 0x80: return {true, false, voice.control};                          // voice control
    case 0x81: return {true, true, voice.frequency};                         // frequency
    case 0x82: return {true, true, uint16_t(voice.start >> 16)};             // start high
    case 0x83: return {true, true, uint16_t(voice.start)};                   // start low
    case 0x84: return {true, true, uint16_t(voice.end >> 16)};               // end high
    case 0x85: return {true, true, uint16_t(voice.end)};                     // end low
    case 0x86: return {true, false, voice.rampRate};                         // ramp rate
    case 0x87: return {true, false, voice.rampStart};                        // ramp start
    case 0x88: return {true, false, voice.rampEnd};                          // ramp end
    case 0x89: return {true, true, uint16_t(voice.volume << 4)};             // volume
    case 0x8A: return {true, true, uint16_t(voice.position >> 16)};          // position high
    case 0x8B: return {true, true, uint16_t(voice.position)};                // position low
    case 0x8C: return {true, false, voice.pan};                              // pan
    case 0x8D: return {true, false, voice.rampControl};                      // ramp control
    case 0x8E: return {true, false, uint8_t((activeVoices_ & 0x1F) | 0xE0)}; // voices
    case 0x0F:                                                               // IRQ source
    case 0x8F:
        return {true, false, consumeReport()}; // IRQ source
    // No DMA transfer and no sampling ever run, so their pending bits (bit 6) stay clear.
    case 0x41: return {true, false, dmaControl_};       // DRAM DMA control
    case 0x45: return {true, false, timers_.control()}; // timer control
    case 0x49: return {true, false, samplingControl_};  // sampling control
    case 0x4C: return {true, false, reset_};            // reset
    default: return {};
    }
}

void Gf1Chip::writeReset(uint8_t value) {
    // While held in reset, and on the write that leaves it, bits 1 and 2 cannot be set.
    value &= (reset_ & 0x01) ? 0x07 : 0x01;
    reset_ = value;
    if (value & 0x01) return;
    // Held in reset: timers stopped, DMA control, the voice IRQ latch, every pending flag and
    // the enables cleared; the voice registers stay as they are.
    timers_.reset();
    dmaControl_ = 0;
    samplingControl_ = 0;
    lastReportVoice_ = 0;
    for (Voice& voice : voices_) {
        voice.control &= uint8_t(~IRQ_PENDING);
        voice.rampControl &= uint8_t(~IRQ_PENDING);
    }
    wavePending_ = 0;
    rampPending_ = 0;
}

void Gf1Chip::writeTimerData(uint8_t value) {
    // A chip held in reset keeps its timers stopped.
    if (!(reset_ & 0x01)) return;
    timers_.writeData(value);
}

uint8_t Gf1Chip::consumeReport() {
    uint32_t pending = wavePending_ | rampPending_;
    if (pending == 0) return uint8_t(0xE0 | lastReportVoice_);
    // The lowest-numbered pending voice; bits 7 and 6 are 0 for a pending wave / ramp IRQ.
    uint32_t index = uint32_t(std::countr_zero(pending));
    uint32_t bit = 1u << index;
    uint8_t report = uint8_t(0x20 | index);
    if (!(wavePending_ & bit)) report |= 0x80;
    if (!(rampPending_ & bit)) report |= 0x40;
    if (heldReports_ & bit) return report; // a faulty chip: the report never goes
    voices_[index].control &= uint8_t(~IRQ_PENDING);
    voices_[index].rampControl &= uint8_t(~IRQ_PENDING);
    wavePending_ &= ~bit;
    rampPending_ &= ~bit;
    lastReportVoice_ = uint8_t(index);
    return report;
}

void Gf1Chip::refreshPending() {
    // After every rendered block: gathered without a branch a voice, since any may have ended.
    static_assert(IRQ_PENDING == 0x80);
    uint32_t wave = 0;
    uint32_t ramp = 0;
    for (uint32_t i = 0; i < VOICES; ++i) {
        wave |= uint32_t(voices_[i].control >> 7) << i;
        ramp |= uint32_t(voices_[i].rampControl >> 7) << i;
    }
    wavePending_ = wave;
    rampPending_ = ramp;
}

void Gf1Chip::refreshPendingOf(uint32_t index) {
    // A register write changes one voice's bits; the driver writes these on every tick.
    const uint32_t bit = 1u << index;
    const Voice& voice = voices_[index];
    wavePending_ = (wavePending_ & ~bit) | ((voice.control & IRQ_PENDING) ? bit : 0);
    rampPending_ = (rampPending_ & ~bit) | ((voice.rampControl & IRQ_PENDING) ? bit : 0);
}

uint8_t Gf1Chip::irqStatus() const {
    uint8_t status = 0;
    if (timers_.irqFlags() & 0x01) status |= 0x04; // timer 1
    if (timers_.irqFlags() & 0x02) status |= 0x08; // timer 2
    if (reset_ & 0x04) {                           // voice reports only with the master enable
        if (wavePending_) status |= 0x20;
        if (rampPending_) status |= 0x40;
    }
    return status;
}

uint32_t Gf1Chip::framesUntilLineRises(uint32_t limit) const {
    if (limit == 0 || lineHigh()) return limit;
    uint32_t frames = limit;
    uint64_t irqTick = timers_.nextIrqTick();
    if (irqTick != Gf1Timers::NEVER) {
        // The overflow is seen at the end of the frame it falls in.
        uint64_t length = frameTicks(activeVoices());
        uint64_t untilIrq = (irqTick - ticks_ + length - 1) / length;
        frames = uint32_t(std::clamp<uint64_t>(untilIrq, 1, frames));
    }
    if (!(reset_ & 0x01) || !(reset_ & 0x04)) return frames;
    for (uint32_t i = 0; i < activeVoices(); ++i) {
        const Voice& voice = voices_[i];
        if (voice.control & IRQ_ENABLE) {
            if (uint32_t at = framesToWaveEnd(voice, frames)) frames = at;
        }
        if (voice.rampControl & IRQ_ENABLE) {
            if (uint32_t at = framesToRampEnd(voice, frames)) frames = at;
        }
    }
    return frames;
}

namespace {

int32_t widestSum(const int32_t* left, const int32_t* right, uint32_t frames) {
    int32_t low = 0, high = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        low = std::min({low, left[i], right[i]});
        high = std::max({high, left[i], right[i]});
    }
    // A sum of -32 768 is as loud as the clamp allows; report it as 32 767 on the positive side.
    return std::max(high, -(low + 1));
}

} // namespace

void Gf1Chip::render(int16_t* out, uint32_t frames) {
    int32_t* left = mixLeft_.get();
    int32_t* right = mixRight_.get();
    while (frames > 0) {
        uint32_t block = std::min(frames, RENDER_BLOCK_FRAMES);
        std::fill_n(left, block, 0);
        std::fill_n(right, block, 0);
        // Only voices 0..N-1 are processed; the others are frozen. A chip in reset runs none.
        if (reset_ & 0x01) {
            for (uint32_t i = 0; i < activeVoices(); ++i)
                renderVoice(voices_[i], memory_.data(), block, *scratch_, left, right);
            refreshPending();
        }
        if (metering_) mixPeak_ = std::max(mixPeak_, widestSum(left, right, block));
        // The DAC saturates the wide sums once per frame; 0x4C bit 1 = 0 silences it.
        if (reset_ & 0x02) {
            saturateStereo(left, right, block, out);
        } else {
            std::fill_n(out, 2 * block, int16_t{0});
        }
        ticks_ += block * frameTicks(activeVoices());
        timers_.advanceTo(ticks_);
        out += 2 * block;
        frames -= block;
    }
}

} // namespace gf1
