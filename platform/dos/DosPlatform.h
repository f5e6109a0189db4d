// The platform services on a PC under DOS in 32-bit protected mode: the driver's ports are the
// processor's in/out, its interrupt flag pushf;cli / popf, its vectors the loader's IRQ routing.
#pragma once

#include "platform/Console.h"
#include "platform/Environment.h"
#include "platform/InterruptFlag.h"
#include "platform/InterruptVectors.h"
#include "platform/Platform.h"
#include "platform/PortIo.h"

namespace gf1::dos {

class DosPorts : public PortIo {
public:
    uint8_t in8(uint16_t port) override {
        uint8_t value;
        asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
        return value;
    }
    uint16_t in16(uint16_t port) override {
        uint16_t value;
        asm volatile("inw %w1, %w0" : "=a"(value) : "Nd"(port));
        return value;
    }
    void out8(uint16_t port, uint8_t value) override {
        asm volatile("outb %b0, %w1" ::"a"(value), "Nd"(port));
    }
    void out16(uint16_t port, uint16_t value) override {
        asm volatile("outw %w0, %w1" ::"a"(value), "Nd"(port));
    }
};

class DosInterruptFlag : public InterruptFlag {
public:
    uint32_t saveAndDisable() override {
        uint32_t flags;
        asm volatile("pushfl; popl %0; cli" : "=r"(flags)::"memory");
        return flags;
    }
    void restore(uint32_t savedFlags) override {
        asm volatile("pushl %0; popfl" ::"r"(savedFlags) : "memory", "cc");
    }
    bool enabled() const override {
        uint32_t flags;
        asm volatile("pushfl; popl %0" : "=r"(flags));
        return (flags & 0x200) != 0; // IF
    }
};

// The vectors of IRQ 0-15 (08h-0Fh and 70h-77h, as the driver names them): the loader calls the
// routine given with selector 0 whether the IRQ comes in protected or in real mode, and a vector
// set back to what getVector read (no routine) gives the line back to what had it before. Other
// vectors are the loader's own (Ctrl-Break, critical error) and are left alone.
class DosVectors : public InterruptVectors {
public:
    FarPointer getVector(uint8_t vector) override;
    void setVector(uint8_t vector, FarPointer handler) override;
};

// The environment block the PSP points at.
class DosEnvironment : public Environment {
public:
    std::optional<std::string> get(const char* name) const override;
};

// Keys through the BIOS (int 16h), the status line through DOS to the console (handle 2, which
// the command interpreter never redirects). An extended key gives its prefix (0 or E0h) first
// and its scan code on the next read.
class DosConsole : public Console {
public:
    bool keyWaiting() override;
    int readKey() override;
    void write(std::string_view text) override;

private:
    int pendingScan_ = -1;
};

// The one set of vectors of the program; the loader's exit gives every line back.
DosVectors& programVectors();

// Ctrl-Break or a critical error since the start (the loader holds int 23h and 24h).
bool breakRequested();

} // namespace gf1::dos
