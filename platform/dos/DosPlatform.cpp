// Vectors through the loader, environment and console through DOS and the BIOS.
#include "platform/dos/DosPlatform.h"

#include "platform/dos/DosCalls.h"
#include "platform/dos/LoaderRecord.h"

#include <cstring>

namespace gf1::dos {

namespace {

// The IRQ of a vector as the driver computes it, -1 for any other vector.
int irqOf(uint8_t vector) {
    if (vector >= 0x08 && vector <= 0x0F) return vector - 0x08;
    if (vector >= 0x70 && vector <= 0x77) return vector - 0x70 + 8;
    return -1;
}

InterruptRoutine routines[16];

} // namespace

FarPointer DosVectors::getVector(uint8_t vector) {
    const int irq = irqOf(vector);
    return {irq < 0 ? nullptr : routines[irq], 0};
}

void DosVectors::setVector(uint8_t vector, FarPointer handler) {
    const int irq = irqOf(vector);
    if (irq < 0 || handler.selector != 0) return;
    routines[irq] = handler.routine;
    pmSetIrq(uint32_t(irq), handler.routine);
}

std::optional<std::string> DosEnvironment::get(const char* name) const {
    const uint16_t block = uint16_t(peek32(programSegment(), 0x2C)); // PSP: environment segment
    const size_t nameLength = std::strlen(name);
    uint16_t at = 0;
    // Entries are NAME=value strings ended by a zero byte, and an empty entry ends the block.
    while (at < 0x7FFF && peek8(block, at) != 0) {
        bool same = true;
        for (size_t i = 0; i < nameLength && same; ++i)
            same = peek8(block, uint16_t(at + i)) == uint8_t(name[i]);
        // The equals sign rules out longer names: a search for AB matches two letters of ABC=1,
        // then meets C and moves on. Case matters.
        same = same && peek8(block, uint16_t(at + nameLength)) == '=';
        uint16_t end = at;
        while (end < 0x7FFF && peek8(block, end) != 0)
            ++end;
        if (same) {
            std::string value;
            for (uint16_t i = uint16_t(at + nameLength + 1); i < end; ++i)
                value.push_back(char(peek8(block, i)));
            return value;
        }
        at = uint16_t(end + 1);
    }
    return std::nullopt;
}

bool DosConsole::keyWaiting() {
    if (pendingScan_ >= 0) return true;
    Regs status;
    status.eax = 0x0B00; // check standard input status: DOS looks for Ctrl-Break here
    call(Service::dos, status);
    Regs r;
    r.eax = 0x0100; // keystroke waiting: ZF clear if so
    call(Service::keyboard, r);
    return !r.zero();
}

int DosConsole::readKey() {
    if (pendingScan_ >= 0) {
        const int scan = pendingScan_;
        pendingScan_ = -1;
        return scan;
    }
    Regs r;
    r.eax = 0x0000; // read keystroke: AL the character, AH the scan code
    call(Service::keyboard, r);
    const int character = int(r.eax & 0xFF);
    const int scan = int((r.eax >> 8) & 0xFF);
    // Ctrl-C, and Ctrl-Break's empty key (0000h from the BIOS), read here before DOS sees them:
    // they end playback as DOS's own Ctrl-Break would.
    if (character == 0x03 || (character == 0 && scan == 0)) pmRecord->breakFlag = 1;
    if (character == 0 || character == 0xE0) pendingScan_ = scan;
    return character;
}

void DosConsole::write(std::string_view text) {
    char line[128];
    // DOS takes a 16-bit offset in DS, which heap text may lie beyond, so the text goes through
    // the stack, inside the program's segment. What exceeds 128 bytes is cut off.
    const size_t bytes = text.size() < sizeof line ? text.size() : sizeof line;
    std::memcpy(line, text.data(), bytes);
    Regs r;
    r.eax = 0x4000; // write to handle
    r.ebx = 2;      // the console
    r.ecx = bytes;
    r.edx = uint32_t(reinterpret_cast<uintptr_t>(line));
    call(Service::dos, r);
}

bool breakRequested() {
    return pmRecord->breakFlag != 0;
}

} // namespace gf1::dos
