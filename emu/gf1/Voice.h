// One GF1 voice: the registers 0x00-0x0D as the chip keeps them.
#pragma once

#include <cstdint>

namespace gf1 {

// Bits of voice control (0x00) and ramp control (0x0D); the two share their layout.
namespace voicebits {
inline constexpr uint8_t STOPPED = 0x01;       // set by the chip at a non-looping end
inline constexpr uint8_t STOP = 0x02;          // written by the driver
inline constexpr uint8_t DATA16 = 0x04;        // voice control: 16-bit samples
inline constexpr uint8_t ROLLOVER = 0x04;      // ramp control: rollover of the wave engine
inline constexpr uint8_t LOOP = 0x08;          //
inline constexpr uint8_t BIDIRECTIONAL = 0x10; //
inline constexpr uint8_t IRQ_ENABLE = 0x20;    //
inline constexpr uint8_t BACKWARD = 0x40;      // addresses (or the volume) decrease
inline constexpr uint8_t IRQ_PENDING = 0x80;   //
inline constexpr uint8_t HALTED = STOPPED | STOP;
} // namespace voicebits

// Positions are 20.9 fixed point in a 29-bit accumulator that wraps.
inline constexpr uint32_t POSITION_MASK = 0x1FFFFFFF;
inline constexpr uint32_t VOLUME_MASK = 0xFFF;

struct Voice {
    uint8_t control = voicebits::HALTED;
    uint8_t rampControl = voicebits::HALTED;
    uint16_t frequency = 0x0400;
    uint32_t start = 0; // 20.9, the low five fraction bits always 0
    uint32_t end = 0;   // 20.9, the low five fraction bits always 0
    uint32_t position = 0;
    uint16_t volume = 0; // 12 bits
    uint8_t rampRate = 0;
    uint8_t rampStart = 0;
    uint8_t rampEnd = 0;
    uint8_t pan = 7;
    uint32_t rampPhase = 0; // frames since the last ramp step

    bool moving() const { return (control & voicebits::HALTED) == 0; }
    bool ramping() const { return (rampControl & voicebits::HALTED) == 0; }
    bool backward() const { return (control & voicebits::BACKWARD) != 0; }
    // Frequency control: FC / 1024 samples per frame, FC >> 1 in 1/512-sample units.
    uint32_t increment() const { return frequency >> 1; }
    uint32_t rampIncrement() const { return rampRate & 0x3F; }
    // One ramp step every 8^R frames.
    uint32_t rampPeriod() const { return 1u << (3 * (rampRate >> 6)); }
    uint32_t rampLow() const { return uint32_t(rampStart) << 4; }
    uint32_t rampHigh() const { return uint32_t(rampEnd) << 4; }
};

} // namespace gf1
