// The platform services on a PC under DOS in real mode: the driver's ports are the processor's
// in/out, its interrupt flag pushf;cli / popf, its vectors DOS's 35h/25h behind the program's
// interrupt entry.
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

// A vector given with selector 0 and one of the program's routines gets the interrupt entry,
// which calls that routine; any other value (one read before) is put back as it is.
class DosVectors : public InterruptVectors {
public:
    FarPointer getVector(uint8_t vector) override;
    void setVector(uint8_t vector, FarPointer handler) override;
    // Every vector this layer changed, back to what it first read there.
    void restoreAll();

private:
    struct Saved {
        uint8_t vector;
        uint32_t original; // segment:offset
    };
    Saved saved_[4] = {};
    int savedCount_ = 0;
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

// Sets or puts back the vectors of int 23h (Ctrl-Break) and int 24h (critical error).
// The one set of vectors of the program; the exit path puts them all back.
DosVectors& programVectors();

void hookBreak(DosVectors& vectors);
bool breakRequested();

} // namespace gf1::dos
