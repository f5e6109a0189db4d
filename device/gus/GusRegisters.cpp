// Card memory through the DRAM address registers, the settle delay and the mix-control shadow.
#include "device/gus/GusDevice.h"

namespace gf1 {

void GusDevice::gf1Delay() {
    // A fixed count of bus reads: the card needs this much time between some paired writes.
    for (int i = 0; i < 7; ++i)
        in8(dramPort);
}

uint8_t GusDevice::dramPeek(uint32_t address) {
    auto off = interruptsOff();
    gf1Write16(0x43, uint16_t(address & 0xFFFF));     // DRAM address, bits 0..15
    gf1Write8(0x44, uint8_t((address >> 16) & 0xFF)); // DRAM address, bits 16..23
    return in8(dramPort);
}

void GusDevice::dramPoke(uint32_t address, uint32_t value) {
    auto off = interruptsOff();
    gf1Write16(0x43, uint16_t(address & 0xFFFF));     // DRAM address, bits 0..15
    gf1Write8(0x44, uint8_t((address >> 16) & 0xFF)); // DRAM address, bits 16..23
    out8(dramPort, uint8_t(value));
}

// The 32-bit forms add no bracket: the interrupt never touches DRAM, so it may run between bytes.
uint32_t GusDevice::dramPeek32(uint32_t address) {
    uint32_t value = 0;
    for (uint32_t k = 0; k < 4; ++k)
        value |= uint32_t(dramPeek(address + k)) << (8 * k);
    return value;
}

void GusDevice::dramPoke32(uint32_t address, uint32_t value) {
    for (uint32_t k = 0; k < 4; ++k)
        dramPoke(address + k, value >> (8 * k)); // little-endian
}

void GusDevice::disableOutput() {
    mixControl |= 0x02; // bit 1: line output off
    out8(uint32_t(basePort), mixControl);
}

void GusDevice::enableOutput() {
    mixControl &= 0xFD;
    out8(uint32_t(basePort), mixControl);
}

} // namespace gf1
