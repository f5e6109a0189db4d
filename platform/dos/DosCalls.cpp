// DOS calls from protected mode: the translation of buffers and names through the transfer
// buffer, then the real-mode interrupt.
#include "platform/dos/DosCalls.h"

#include "platform/dos/LoaderRecord.h"

#include <cstring>

namespace gf1::dos {

namespace {

uint8_t* transfer() {
    return reinterpret_cast<uint8_t*>(uintptr_t(pmRecord->transferLinear));
}

void realInt(uint8_t vector, Regs& regs) {
    if (regs.ds == 0) regs.ds = pmRecord->transferSegment;
    if (regs.es == 0) regs.es = pmRecord->transferSegment;
    pmRealInt(vector, &regs);
}

// A read (3Fh) or write (40h) of CX bytes at the program's pointer EDX, in pieces; AX the bytes
// moved in all, the carry of the piece that failed.
void readOrWrite(Regs& regs) {
    const bool reading = ((regs.eax >> 8) & 0xFF) == 0x3F;
    uint8_t* data = reinterpret_cast<uint8_t*>(uintptr_t(regs.edx));
    const uint32_t wanted = regs.ecx & 0xFFFF;
    const uint32_t piece = pmRecord->transferBytes;
    uint32_t done = 0;
    Regs last = regs;
    while (done < wanted) {
        const uint32_t bytes = wanted - done < piece ? wanted - done : piece;
        Regs r = regs;
        r.ecx = bytes;
        r.edx = 0;
        r.ds = 0;
        if (!reading) std::memcpy(transfer(), data + done, bytes);
        realInt(0x21, r);
        last = r;
        if (r.carry()) break;
        const uint32_t moved = r.eax & 0xFFFF;
        if (reading) std::memcpy(data + done, transfer(), moved);
        done += moved;
        if (moved < bytes) break;
    }
    regs = last;
    if (!last.carry()) regs.eax = (regs.eax & 0xFFFF0000u) | done;
}

} // namespace

uint16_t programSegment() {
    return pmRecord->programSegment;
}

void call(Service service, Regs& regs) {
    if (service == Service::keyboard) return realInt(0x16, regs);
    if (service == Service::multiplex) return realInt(0x2F, regs);
    const uint8_t function = uint8_t(regs.eax >> 8);
    const char* from = reinterpret_cast<const char*>(uintptr_t(regs.edx));
    switch (function) {
    case 0x3F: // read from handle
    case 0x40: // write to handle
        return readOrWrite(regs);
    case 0x09:   // print string, "$"-ended
    case 0x3C:   // create file
    case 0x3D:   // open file
    case 0x41:   // delete file
    case 0x43:   // file attributes
    case 0x4E: { // find first
        const char end = function == 0x09 ? '$' : '\0';
        size_t bytes = 0;
        while (bytes + 1 < pmRecord->transferBytes && from[bytes] != end)
            ++bytes;
        std::memcpy(transfer(), from, bytes);
        transfer()[bytes] = uint8_t(end);
        regs.edx = 0;
        regs.ds = 0;
        return realInt(0x21, regs);
    }
    default: return realInt(0x21, regs);
    }
}

uint32_t peek32(uint16_t segment, uint16_t offset) {
    const volatile uint32_t* at =
        reinterpret_cast<const volatile uint32_t*>(uintptr_t(segment) * 16 + offset);
    return *at;
}

uint8_t peek8(uint16_t segment, uint16_t offset) {
    const volatile uint8_t* at =
        reinterpret_cast<const volatile uint8_t*>(uintptr_t(segment) * 16 + offset);
    return *at;
}

uint32_t biosTicks() {
    return peek32(0x40, 0x6C); // BIOS data area: timer ticks since midnight
}

} // namespace gf1::dos
