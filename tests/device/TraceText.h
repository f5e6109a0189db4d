// Port traces as short text lines, so a failing comparison shows the accesses readably.
#pragma once

#include "platform/TracingPortIo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gf1::test {

// "out8 0x323 0x43", "out16 0x324 0x0020", "in8 0x327" (read values are left out: they are the
// card's, not the driver's). With flag, " cli" is added when the interrupt flag was clear.
std::string describe(const PortAccess& access, bool flag = false);
std::vector<std::string> describe(const std::vector<PortAccess>& accesses, bool flag = false);

// Only the writes among the accesses.
std::vector<PortAccess> writesOnly(const std::vector<PortAccess>& accesses);
// Only the accesses to one port.
std::vector<PortAccess> toPort(const std::vector<PortAccess>& accesses, uint16_t port);

// A GF1 register write decoded from a trace: the register and voice selected at that moment.
struct RegisterWrite {
    int voice;
    uint8_t reg;
    uint16_t value;
    uint8_t width;
    bool interruptsEnabled;
    bool operator==(const RegisterWrite&) const = default;
};

// Follows the voice and register selects of the card at basePort; a write to the 8-bit data
// port after a 16-bit register write still counts as a write of the selected register.
// initialVoice is the voice selected before the first access.
std::vector<RegisterWrite> registerWrites(const std::vector<PortAccess>& accesses,
                                          int initialVoice = -1, uint16_t basePort = 0x220);
std::vector<RegisterWrite> writesOf(const std::vector<RegisterWrite>& writes, uint8_t reg);
std::string describe(const RegisterWrite& write);
std::vector<std::string> describe(const std::vector<RegisterWrite>& writes);

} // namespace gf1::test
