// Vectors, environment and console through DOS and the BIOS.
#include "platform/dos/DosPlatform.h"

#include "platform/dos/DosCalls.h"

#include <cstring>

// Turns the platform interfaces into register records for DOS and BIOS calls. DosVectors notes
// what a vector held before its first change, so that restoreAll can undo the changes at exit.
// DosConsole keeps half of a two-part key between reads. The symbol below matters by its address,
// which bounds the offsets of the program's own routines.
extern "C" char __code_end[];

namespace gf1::dos {

namespace {

uint32_t readVector(uint8_t vector) {
    Regs r;
    r.eax = 0x3500u | vector; // get interrupt vector: ES:BX
    call(Service::dos, r);
    return uint32_t(r.es) << 16 | (r.ebx & 0xFFFF);
}

void writeVector(uint8_t vector, uint32_t farAddress) {
    Regs r;
    r.eax = 0x2500u | vector; // set interrupt vector from DS:DX
    r.ds = uint16_t(farAddress >> 16);
    r.edx = farAddress & 0xFFFF;
    if (r.ds == 0) {
        // A segment of 0 would read as "the program's own" in the call record; such a vector
        // (nothing installed) is written through the vector table itself.
        asm volatile(
            "pushw %%es; movw %w2, %%es; movl %1, %%es:(%0); popw %%es" ::"r"(uint32_t(vector) * 4),
            "r"(farAddress), "r"(uint16_t(0))
            : "memory");
        return;
    }
    call(Service::dos, r);
}

uint32_t ownRoutine(uint32_t offset) {
    return uint32_t(programSegment()) << 16 | offset;
}

} // namespace

FarPointer DosVectors::getVector(uint8_t vector) {
    const uint32_t value = readVector(vector);
    // The routine here is a bare 16-bit offset, not something to call; it is meant to go back into
    // setVector with its selector.
    return {reinterpret_cast<InterruptRoutine>(uintptr_t(value & 0xFFFF)), uint16_t(value >> 16)};
}

void DosVectors::setVector(uint8_t vector, FarPointer handler) {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(handler.routine);
    uint32_t value;
    if (handler.selector == 0 && offset != 0 && offset < uintptr_t(__code_end)) {
        // The routine is stored before the vector is written, so the stub finds it from the first
        // interrupt on. There is one such slot, so a later routine replaces the earlier one for
        // every vector that leads to the stub.
        dosIrqRoutine = handler.routine;
        value = ownRoutine(uint32_t(reinterpret_cast<uintptr_t>(&dosIrqStub)));
    } else {
        value = uint32_t(handler.selector) << 16 | (offset & 0xFFFF);
    }
    // Only the first value counts: saving again on a second change would record the program's own
    // handler as the original.
    bool known = false;
    for (int i = 0; i < savedCount_; ++i)
        known = known || saved_[i].vector == vector;
    if (!known && savedCount_ < 4) saved_[savedCount_++] = {vector, readVector(vector)};
    writeVector(vector, value);
}

void DosVectors::restoreAll() {
    for (int i = savedCount_ - 1; i >= 0; --i)
        writeVector(saved_[i].vector, saved_[i].original);
    // With the count at zero a second call writes nothing.
    savedCount_ = 0;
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
    // F1 arrives as AX 3B00h: this read returns 0, and the next returns 3Bh without asking the
    // BIOS.
    if (character == 0 || character == 0xE0) pendingScan_ = int((r.eax >> 8) & 0xFF);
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

void hookBreak(DosVectors& vectors) {
    // The explicit segment makes setVector install these stubs directly instead of routing them
    // through dosIrqStub.
    vectors.setVector(0x23, {reinterpret_cast<InterruptRoutine>(&dosBreakStub), programSegment()});
    vectors.setVector(0x24,
                      {reinterpret_cast<InterruptRoutine>(&dosCriticalStub), programSegment()});
}

bool breakRequested() {
    // Reading leaves the flag set.
    return dosBreakFlag != 0;
}

} // namespace gf1::dos
