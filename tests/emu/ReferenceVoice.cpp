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

void stepRamp(Voice& voice) {
    if (!voice.ramping() || ++voice.rampPhase < voice.rampPeriod()) return;
    voice.rampPhase = 0;
    bool down = (voice.rampControl & BACKWARD) != 0;
    uint32_t low = voice.rampLow(), high = voice.rampHigh();
    uint32_t next =
        (down ? voice.volume - voice.rampIncrement() : voice.volume + voice.rampIncrement()) &
        VOLUME_MASK; // 12 bits that wrap
    if (down ? next >= low : next <= high) {
        voice.volume = uint16_t(next);
        return;
    }
    if (voice.rampControl & IRQ_ENABLE) voice.rampControl |= IRQ_PENDING;
    if (voice.rampControl & LOOP) {
        if (voice.rampControl & BIDIRECTIONAL) {
            voice.rampControl ^= BACKWARD;
            next = down ? low + (low - next) : high - (next - high);
        } else {
            next = down ? high - (low - next) : low + (next - high);
        }
        voice.volume = uint16_t(next & VOLUME_MASK);
    } else {
        voice.rampControl |= STOPPED; // the volume keeps its value before the crossing step
    }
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
