// One voice's pitch, addresses, start and halt, volume ramps and pan; on the selected voice.
#include "device/gus/CardPlan.h"
#include "device/gus/GusDevice.h"

#include <algorithm>
#include <utility>

namespace gf1 {

// GF1 volume values for channel volumes 0..64; 0 maps to a quiet value, not to 0.
const std::array<uint16_t, 65> GusDevice::volumeTable = {
    0x4E20, 0xB000, 0xB800, 0xBC00, 0xBE00, 0xC000, 0xC400, 0xC800, // 0..7
    0xCC00, 0xD000, 0xD200, 0xD400, 0xD600, 0xD800, 0xDA00, 0xDC00, // 8..15
    0xDE00, 0xE000, 0xE100, 0xE200, 0xE300, 0xE400, 0xE500, 0xE600, // 16..23
    0xE638, 0xE738, 0xE838, 0xE938, 0xEA38, 0xEB38, 0xEC38, 0xED38, // 24..31
    0xEE38, 0xF080, 0xF100, 0xF180, 0xF200, 0xF280, 0xF300, 0xF380, // 32..39
    0xF400, 0xF480, 0xF500, 0xF580, 0xF600, 0xF680, 0xF700, 0xF780, // 40..47
    0xF800, 0xF880, 0xF900, 0xF980, 0xFA00, 0xFA80, 0xFB00, 0xFB80, // 48..55
    0xFC00, 0xFC80, 0xFD00, 0xFD80, 0xFE00, 0xFE80, 0xFF00, 0xFF80, // 56..63
    0xFFF0,                                                         // 64
};

void GusDevice::buildFrequencyTable() {
    // The card's output rate is 617400 / active voices Hz; the register holds the voice's step per
    // output frame in 1/1024ths of a sample, rounded at 1/512ths.
    freqTable.fill(0);
    frequencyDivisor = voiceCount < 1 ? 0 : 617400 / voiceCount;
    if (voiceCount < 1) return;
    for (int32_t period = 54; period <= MAX_PERIOD; ++period)
        freqTable[size_t(period)] = frequencyValue(uint32_t(3546895 / period)); // Amiga clock
}

uint16_t GusDevice::frequencyValue(uint32_t rateHz, uint32_t rateShift) const {
    if (frequencyDivisor <= 0) return 0;
    const int64_t divisor = int64_t(frequencyDivisor) << std::min<uint32_t>(rateShift, 31);
    const int64_t value = 2 * ((int64_t(rateHz) * 512 + divisor / 2) / divisor);
    return uint16_t(std::min<int64_t>(value, 0xFFFE)); // the register's highest step
}

void GusDevice::setFrequency(int32_t period, uint32_t rateShift) {
    if (rateShift != 0 && period > 0) {
        gf1Write16(0x01, frequencyValue(uint32_t(3546895 / period), rateShift)); // Amiga clock
        return;
    }
    // A period below 0 (vibrato on a very low period) is taken as 0: the voice stands still.
    period = std::clamp(period, 0, MAX_PERIOD);
    gf1Write16(0x01, freqTable[size_t(period)]); // frequency control
}

uint32_t GusDevice::address16(uint32_t address) {
    // 16-bit data: the 256 KB bank bits stay, the offset within the bank counts words.
    return ((address >> 1) & 0x1FFFF) | (address & 0xC0000);
}

uint8_t GusDevice::setVoiceAddresses(uint32_t current, uint32_t start, uint32_t end,
                                     uint8_t flags) {
    // A voice that stops is still heard: at the sample under its position, which lies up to one
    // step before the end address. Past the data lie zeros (uploadSample), and an end address on
    // the last of them stops the voice on silence at any step up to the zeros' length.
    if ((flags & SAMPLE_LOOPED) == 0 && end >= start)
        end += cardTailBytes(flags) - ((flags & SAMPLE_16BIT) != 0 ? 2 : 1);
    if (start > end) {
        std::swap(start, end);
        flags |= 0x40; // voice control: addresses run downwards
    }
    if ((flags & SAMPLE_16BIT) != 0) {
        current = address16(current);
        start = address16(start);
        end = address16(end);
    }
    gf1Write16(0x0B, uint16_t(current << 9)); // current address low
    gf1Write16(0x0A, uint16_t(current >> 7)); // current address high
    gf1Write16(0x02, uint16_t(start >> 7));   // start address high
    gf1Write16(0x03, uint16_t(start << 9));   // start address low
    gf1Write16(0x04, uint16_t(end >> 7));     // end address high
    gf1Write16(0x05, uint16_t(end << 9));     // end address low
    return flags;
}

uint8_t GusDevice::setLoopAddresses(uint32_t start, uint32_t end, uint8_t flags) {
    if (start > end) {
        std::swap(start, end);
        flags |= 0x40; // voice control: addresses run downwards
    }
    if ((flags & SAMPLE_16BIT) != 0) {
        start = address16(start);
        end = address16(end);
    }
    gf1Write16(0x02, uint16_t(start >> 7)); // start address high
    gf1Write16(0x03, uint16_t(start << 9)); // start address low
    gf1Write16(0x04, uint16_t(end >> 7));   // end address high
    gf1Write16(0x05, uint16_t(end << 9));   // end address low
    return flags;
}

// Control values are written twice with a settle delay between: the GF1 may miss the first.
void GusDevice::startVoice(uint8_t control) {
    const uint8_t value = control & 0xFC; // halt bits clear: the voice runs
    gf1Write8(0x00, value);               // voice control
    gf1Delay();
    out8(dataHighPort, value);
}

void GusDevice::haltVoice() {
    const uint8_t value = gf1Read8(0x80) | 3; // voice control (read); halt bits set
    gf1Write8(0x00, value);
    gf1Delay();
    out8(dataHighPort, value);
}

void GusDevice::haltRamp() {
    const uint8_t value = gf1Read8(0x8D) | 3; // volume ramp control (read); halt bits set
    gf1Write8(0x0D, value);
    gf1Delay();
    out8(dataHighPort, value);
}

void GusDevice::rampVolume(int32_t index, uint8_t mode) {
    haltRamp();
    const uint16_t current = gf1Read16(0x89); // current volume (read)
    const uint16_t target = volumeTable[size_t(std::clamp(index, 0, 64))];
    rampTarget_[selectedVoice_] = target;
    // The register holds 12 bits of volume; its low four read as 0.
    if ((current & 0xFFF0) == (target & 0xFFF0)) {
        settling_ &= ~(uint32_t(1) << selectedVoice_);
        return;
    }
    settling_ |= uint32_t(1) << selectedVoice_;
    uint16_t low = current;
    uint16_t high = target;
    if (current > target) {
        low = target;
        high = current;
        mode |= 0x40; // ramp control: downwards
    }
    high = std::min<uint16_t>(high, 0xFC00);
    gf1Write8(0x07, uint8_t(low >> 8));  // volume ramp start
    gf1Write8(0x08, uint8_t(high >> 8)); // volume ramp end
    gf1Write16(0x09, current);           // current volume
    gf1Write8(0x0D, mode);               // volume ramp control: the ramp starts
    gf1Delay();
    out8(dataHighPort, mode);
}

void GusDevice::settleRamps() {
    for (uint32_t voice = 0; voice < 32; ++voice) {
        const uint32_t bit = uint32_t(1) << voice;
        if ((settling_ & bit) == 0) continue;
        selectVoice(int32_t(voice));
        if ((gf1Read8(0x8D) & 0x01) == 0) continue; // volume ramp control (read): still ramping
        settling_ &= ~bit;
        if ((gf1Read16(0x89) & 0xFFF0) != (rampTarget_[voice] & 0xFFF0)) // current volume (read)
            gf1Write16(0x09, rampTarget_[voice]);                        // current volume
    }
}

void GusDevice::setPan(uint8_t pan) {
    gf1Write8(0x0C, pan);
} // pan position

} // namespace gf1
