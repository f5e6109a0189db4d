// The one exit path, also taken by a failed allocation, an internal error or a processor fault.
#include "platform/dos/DosExit.h"

#include "platform/dos/DosPlatform.h"
#include "platform/dos/LoaderRecord.h"

#include <cstdio>

namespace gf1::dos {

namespace {

void (*exitHook)() = nullptr;
bool finishing = false;

} // namespace

DosVectors& programVectors() {
    static DosVectors vectors;
    return vectors;
}

void setExitHook(void (*hook)()) {
    exitHook = hook;
}

void finish(uint32_t status) {
    // A failure inside the exit path itself must not come back here.
    if (!finishing) {
        finishing = true;
        if (exitHook != nullptr) exitHook();
    }
    pmExit(status);
}

void fail(const char* message) {
    std::printf("%s\n", message);
    finish(1);
}

} // namespace gf1::dos

// The registers as the loader's exception entry saved them.
struct FaultFrame {
    uint32_t gs, fs, es, ds;
    uint32_t edi, esi, ebp, espAtEntry, ebx, edx, ecx, eax;
    uint32_t vector, error, eip, cs, eflags;
};

// A processor exception: the registers on standard output, the card shut down, errorlevel 3.
extern "C" [[noreturn]] void pmFault(const FaultFrame* f) {
    std::printf("gf1play: processor exception %02X (error %04X) at %04X:%08X, flags %08X\n"
                "EAX=%08X EBX=%08X ECX=%08X EDX=%08X\n"
                "ESI=%08X EDI=%08X EBP=%08X ESP=%08X\n"
                "DS=%04X ES=%04X FS=%04X GS=%04X\n",
                f->vector, f->error, f->cs & 0xFFFF, f->eip, f->eflags, f->eax, f->ebx, f->ecx,
                f->edx, f->esi, f->edi, f->ebp, f->espAtEntry + 20, f->ds & 0xFFFF, f->es & 0xFFFF,
                f->fs & 0xFFFF, f->gs & 0xFFFF);
    gf1::dos::finish(gf1::dos::EXIT_FAULT);
}
