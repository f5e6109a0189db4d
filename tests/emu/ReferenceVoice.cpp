// The voice frame rules (current position 0x0A/0x0B, loop ends 0x02-0x05, volume ramp 0x06-0x09),
// one step after another.
#include "ReferenceVoice.h"

#include "emu/gf1/VolumeLaw.h"

#include <cstring>

namespace gf1::test {

using namespace voicebits;

namespace {

// An 8-bit sample s is the 16-bit value s << 8.
int32_t sample8(const uint8_t* memory, uint32_t address) {
    return int8_t(memory[address & 0xFFFFF]) * 256;
}

// 16-bit data: the address counts words inside its 256 KB bank.
int32_t sample16(const uint8_t* memory, uint32_t address) {
    uint32_t byte = (address & 0xC0000) | ((address & 0x1FFFF) << 1);
    int16_t word;
    std::memcpy(&word, memory + byte, sizeof word);
    return word;
}

// s[a] and s[a + 1] under the 8-bit weight f, each product truncated on its own.
int32_t interpolated(const Voice& voice, const uint8_t* memory) {
    uint32_t address = voice.position >> 9;
    int32_t weight = int32_t((voice.position >> 1) & 0xFF);
    bool data16 = (voice.control & DATA16) != 0;
    int32_t first = data16 ? sample16(memory, address) : sample8(memory, address);
    int32_t second = data16 ? sample16(memory, address + 1) : sample8(memory, address + 1);
    return ((first * (256 - weight)) >> 8) + ((second * weight) >> 8);
}

// Pan attenuation first; then (s * (256 + m)) >> 9 and an arithmetic shift by 15 - e.
int32_t product(int32_t sample, uint32_t volume, uint32_t sidePan) {
    if (sidePan >= 15) return 0;
    int attenuated = int(volume) - PAN_ATTENUATION[sidePan];
    if (attenuated < 0) return 0;
    uint32_t exponent = uint32_t(attenuated) >> 8;
    int32_t mantissa = attenuated & 0xFF;
    return ((sample * (256 + mantissa)) >> 9) >> (15 - exponent);
}

bool beyond(const Voice& voice, uint32_t position) {
    return voice.backward() ? position < voice.start : position > voice.end;
}

void stepPosition(Voice& voice) {
    if (!voice.moving()) {
        // A stopped voice still runs the end test on where it stands.
        if ((voice.control & IRQ_ENABLE) && beyond(voice, voice.position))
            voice.control |= IRQ_PENDING;
        return;
    }
    bool backward = voice.backward();
    uint32_t next =
        (backward ? voice.position - voice.increment() : voice.position + voice.increment()) &
        POSITION_MASK;
    if (!beyond(voice, next)) {
        voice.position = next;
        return;
    }
    if (voice.control & IRQ_ENABLE) voice.control |= IRQ_PENDING;
    if (voice.control & LOOP) {
        if (voice.control & BIDIRECTIONAL) {
            voice.control ^= BACKWARD;
            next = backward ? voice.start + (voice.start - next) : voice.end - (next - voice.end);
        } else {
            next = backward ? voice.end - (voice.start - next) : voice.start + (next - voice.end);
        }
        voice.position = next & POSITION_MASK;
    } else if (voice.rampControl & ROLLOVER) {
        voice.position = next;
    } else {
        voice.control |= STOPPED; // the position keeps its value before the crossing step
    }
}

// The volume ramp as the register descriptions give it (0x06-0x09, 0x0D), read from the registers
// themselves: the engine's own decoding of them is what this checks.
void stepRamp(Voice& voice) {
    const uint8_t control = voice.rampControl;
    if ((control & (STOPPED | STOP)) != 0) return; // bit 0 or 1: the ramp is halted
    // 0x06: one step every 8^R frames, R in bits 7..6; the increment in bits 5..0.
    uint32_t framesPerStep = 1;
    for (int range = voice.rampRate >> 6; range > 0; --range)
        framesPerStep *= 8;
    if (++voice.rampPhase < framesPerStep) return;
    voice.rampPhase = 0;
    const int32_t increment = voice.rampRate & 0x3F;
    // 0x07 and 0x08 hold bits 11..4 of the 12-bit volume: exponent, then the top of the mantissa.
    const int32_t rampStart = int32_t(voice.rampStart) << 4;
    const int32_t rampEnd = int32_t(voice.rampEnd) << 4;
    // Bit 6: towards the ramp start, else towards its end. The volume is 12 bits and wraps.
    const bool decreasing = (control & BACKWARD) != 0;
    const int32_t stepped = (voice.volume + (decreasing ? -increment : increment)) & 0xFFF;
    // The end test is strict: past the end going up, below the start going down.
    const bool ended = decreasing ? stepped < rampStart : stepped > rampEnd;
    if (!ended) {
        voice.volume = uint16_t(stepped);
        return;
    }
    if ((control & IRQ_ENABLE) != 0) voice.rampControl |= IRQ_PENDING;
    if ((control & LOOP) == 0) {
        voice.rampControl |= STOPPED; // the volume stays where it was before the crossing step
        return;
    }
    const int32_t overshoot = decreasing ? rampStart - stepped : stepped - rampEnd;
    int32_t volume;
    if ((control & BIDIRECTIONAL) != 0) {
        voice.rampControl ^= BACKWARD; // turns round, the overshoot reflected
        volume = decreasing ? rampStart + overshoot : rampEnd - overshoot;
    } else {
        volume = decreasing ? rampEnd - overshoot : rampStart + overshoot; // from the other limit
    }
    voice.volume = uint16_t(volume & 0xFFF);
}

} // namespace

void stepVoiceFrame(Voice& voice, const uint8_t* memory, int32_t& left, int32_t& right) {
    int32_t sample = interpolated(voice, memory);
    left += product(sample, voice.volume, voice.pan);
    right += product(sample, voice.volume, 15u - voice.pan);
    stepPosition(voice);
    stepRamp(voice);
}

} // namespace gf1::test
