// The cascaded 8259 pair.
#include "emu/InterruptControllers.h"

namespace gf1 {

void InterruptControllers::setInput(int irq, bool high) {
    if (irq < 8)
        master_.setInput(irq, high);
    else
        slave_.setInput(irq - 8, high);
}

uint8_t InterruptControllers::read(uint16_t port) const {
    switch (port) {
    case 0x20: return master_.readCommand();
    case 0x21: return master_.mask();
    case 0xA0: return slave_.readCommand();
    case 0xA1: return slave_.mask();
    default: return 0xFF;
    }
}

void InterruptControllers::write(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x20: master_.writeCommand(value); return;
    case 0x21: master_.writeMask(value); return;
    case 0xA0: slave_.writeCommand(value); return;
    case 0xA1: slave_.writeMask(value); return;
    default: return;
    }
}

bool InterruptControllers::pending() const {
    // The slave's output is worked out afresh on each call, not latched in the master, so masking
    // the slave line withdraws it at once.
    return master_.deliverable(cascade()) != Pic8259::NONE;
}

std::optional<uint8_t> InterruptControllers::acknowledge() {
    int line = master_.deliverable(cascade());
    if (line == Pic8259::NONE) return std::nullopt;
    // A device on the master's own line 2 goes first; otherwise line 2 is the slave speaking.
    if (line != 2 || (master_.requests() & 0x04)) {
        master_.acknowledge(line);
        return uint8_t(0x08 + line);
    }
    int slaveLine = slave_.deliverable();
    slave_.acknowledge(slaveLine);
    master_.acknowledge(2);
    return uint8_t(0x70 + slaveLine);
}

void InterruptControllers::endOfInterrupt(uint8_t vector) {
    if (vector >= 0x70 && vector < 0x78) {
        // Vector 0x73 sends 0x63, ending slave level 3; the master's level 2 needs its own
        // command.
        slave_.writeCommand(uint8_t(0x60 | (vector - 0x70)));
        master_.writeCommand(0x62);
    } else if (vector >= 0x08 && vector < 0x10) {
        master_.writeCommand(uint8_t(0x60 | (vector - 0x08)));
    }
}

} // namespace gf1
