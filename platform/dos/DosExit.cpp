// The one exit path, also taken by a failed allocation or an internal error.
#include "platform/dos/DosExit.h"

#include "platform/dos/DosCalls.h"
#include "platform/dos/DosHeap.h"
#include "platform/dos/DosPlatform.h"

#include <cstdio>

namespace gf1::dos {

namespace {

uint8_t masterMask = 0xFF, slaveMask = 0xFF;
void (*exitHook)() = nullptr;
bool finishing = false;

} // namespace

DosVectors& programVectors() {
    static DosVectors vectors;
    return vectors;
}

void saveMachineState() {
    DosPorts ports;
    masterMask = ports.in8(0x21); // 8259 interrupt mask registers
    slaveMask = ports.in8(0xA1);
}

void setExitHook(void (*hook)()) {
    exitHook = hook;
}

void finish(uint32_t status) {
    // A failure inside the exit path itself must not come back here.
    if (!finishing) {
        finishing = true;
        if (exitHook != nullptr) exitHook();
        DosInterruptFlag flag;
        const uint32_t saved = flag.saveAndDisable();
        DosPorts ports;
        ports.out8(0x21, masterMask);
        ports.out8(0xA1, slaveMask);
        programVectors().restoreAll();
        flag.restore(saved);
        releaseHeap();
    }
    dosExit(status);
}

void fail(const char* message) {
    std::printf("%s\n", message);
    finish(1);
}

} // namespace gf1::dos
