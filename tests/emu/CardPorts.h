// Drives the software card through its ports the way a driver would, for the card's tests.
#pragma once

#include "emu/Machine.h"

#include <cstdint>
#include <vector>

namespace gf1::test {

// 20.9 accumulator of a position given in samples (a fraction of 1/512 allowed).
constexpr uint32_t samplesToAccumulator(double samples) {
    return uint32_t(samples * 512.0);
}
constexpr double accumulatorToSamples(uint32_t accumulator) {
    return accumulator / 512.0;
}

class CardPorts {
public:
    explicit CardPorts(Machine& machine) : machine_(machine), base_(machine.config().basePort) {}

    void out(uint16_t offset, uint8_t value) { machine_.out8(uint16_t(base_ + offset), value); }
    uint8_t in(uint16_t offset) { return machine_.in8(uint16_t(base_ + offset)); }

    void selectVoice(uint8_t voice) { out(0x102, voice); }
    void write8(uint8_t reg, uint8_t value) {
        out(0x103, reg);
        out(0x105, value);
    }
    void write16(uint8_t reg, uint16_t value) {
        out(0x103, reg);
        machine_.out16(uint16_t(base_ + 0x104), value);
    }
    uint8_t read8(uint8_t reg) {
        out(0x103, reg);
        return in(0x105);
    }
    uint16_t read16(uint8_t reg) {
        out(0x103, reg);
        return machine_.in16(uint16_t(base_ + 0x104));
    }

    void poke(uint32_t address, uint8_t value) {
        write16(0x43, uint16_t(address));
        write8(0x44, uint8_t(address >> 16));
        out(0x107, value);
    }
    uint8_t peek(uint32_t address) {
        write16(0x43, uint16_t(address));
        write8(0x44, uint8_t(address >> 16));
        return in(0x107);
    }
    void pokeBytes(uint32_t address, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            poke(uint32_t(address + i), bytes[i]);
    }

    // Out of reset with the DAC and the master IRQ enable on, N voices, output unmuted, every
    // voice halted at volume 0.
    void startChip(uint32_t voices = 14) {
        write8(0x4C, 0x00);
        write8(0x4C, 0x01);
        write8(0x0E, uint8_t(0xC0 | (voices - 1)));
        for (uint8_t v = 0; v < 32; ++v) {
            selectVoice(v);
            write8(0x00, 0x03);
            write8(0x0D, 0x03);
            write16(0x09, 0x0000);
        }
        write8(0x4C, 0x07);
        out(0x000, 0x08); // mix control: latches enabled, line out on
    }

    // Routes the card's interrupt to the given IRQ latch code (B+0x00B behind mix control bit 6).
    void programIrqLatch(uint8_t code) {
        out(0x000, 0x48);
        out(0x00B, code);
        out(0x000, 0x08);
    }

    // 20.9 address registers: high at `highReg`, low at highReg + 1.
    void setAccumulator(uint8_t highReg, uint32_t accumulator) {
        write16(highReg, uint16_t((accumulator >> 16) & 0x1FFF));
        write16(uint8_t(highReg + 1), uint16_t(accumulator & 0xFFFF));
    }
    uint32_t position() {
        uint32_t high = read16(0x8A);
        uint32_t low = read16(0x8B);
        return ((high & 0x1FFF) << 16) | low;
    }

    // A voice playing from memory: addresses in samples (as the chip counts them).
    void playVoice(uint8_t voice, double start, double end, double position, uint16_t frequency,
                   uint8_t control, uint16_t volume = 0xFFF0, uint8_t pan = 0) {
        selectVoice(voice);
        write8(0x00, 0x03);
        write16(0x01, frequency);
        setAccumulator(0x02, samplesToAccumulator(start));
        setAccumulator(0x04, samplesToAccumulator(end));
        setAccumulator(0x0A, samplesToAccumulator(position));
        write16(0x09, volume);
        write8(0x0C, pan);
        write8(0x0D, 0x03);
        write8(0x00, control);
    }

    void timerCommand(uint8_t value) {
        out(0x008, 0x04);
        out(0x009, value);
    }

    std::vector<int16_t> render(size_t frames) {
        std::vector<int16_t> out(2 * frames);
        machine_.render(out.data(), frames);
        return out;
    }

private:
    Machine& machine_;
    uint16_t base_;
};

} // namespace gf1::test
