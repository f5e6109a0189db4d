// Port traces as text, and GF1 register writes decoded from them.
#include "TraceText.h"

#include <cstdio>

namespace gf1::test {

std::string describe(const PortAccess& access, bool flag) {
    char text[48];
    if (access.direction == PortDirection::in)
        std::snprintf(text, sizeof text, "in%u 0x%03X", unsigned(access.width), access.port);
    else if (access.width == 16)
        std::snprintf(text, sizeof text, "out16 0x%03X 0x%04X", access.port, access.value);
    else
        std::snprintf(text, sizeof text, "out8 0x%03X 0x%02X", access.port, access.value);
    std::string line = text;
    if (flag && !access.interruptsEnabled) line += " cli";
    return line;
}

std::vector<std::string> describe(const std::vector<PortAccess>& accesses, bool flag) {
    std::vector<std::string> lines;
    for (const PortAccess& access : accesses)
        lines.push_back(describe(access, flag));
    return lines;
}

std::vector<PortAccess> writesOnly(const std::vector<PortAccess>& accesses) {
    std::vector<PortAccess> out;
    for (const PortAccess& access : accesses)
        if (access.direction == PortDirection::out) out.push_back(access);
    return out;
}

std::vector<PortAccess> toPort(const std::vector<PortAccess>& accesses, uint16_t port) {
    std::vector<PortAccess> out;
    // Reads of the port are kept too; apply writesOnly as well when only writes matter.
    for (const PortAccess& access : accesses)
        if (access.port == port) out.push_back(access);
    return out;
}

std::vector<RegisterWrite> registerWrites(const std::vector<PortAccess>& accesses, int initialVoice,
                                          uint16_t basePort) {
    std::vector<RegisterWrite> writes;
    // Data written before the first voice select is still reported, under initialVoice.
    int voice = initialVoice;
    // Until a register is selected there is nothing to attribute data to, so such writes are
    // dropped.
    int reg = -1;
    for (const PortAccess& access : accesses) {
        // A read of a data port, such as in8 0x325 after selecting 0x8C, must not be decoded as a
        // write.
        if (access.direction != PortDirection::out) continue;
        // With basePort 0x220 the ports are 0x322 for the voice, 0x323 for the register, and 0x324
        // and 0x325 for 16-bit and 8-bit data.
        if (access.port == basePort + 0x102) {
            voice = access.value;
        } else if (access.port == basePort + 0x103) {
            reg = access.value;
        } else if ((access.port == basePort + 0x104 || access.port == basePort + 0x105) &&
                   reg >= 0) {
            // Both selects stay in force after a data write, so repeated writes give repeated
            // entries. Writing 3 to 0x322, 0x0C to 0x323 and 9 to 0x325 gives voice 3, register
            // 0x0C, value 9.
            writes.push_back(
                {voice, uint8_t(reg), access.value, access.width, access.interruptsEnabled});
        }
    }
    return writes;
}

std::vector<RegisterWrite> writesOf(const std::vector<RegisterWrite>& writes, uint8_t reg) {
    std::vector<RegisterWrite> out;
    // Only the register number is compared, so writes of different voices stay mixed, in trace
    // order.
    for (const RegisterWrite& write : writes)
        if (write.reg == reg) out.push_back(write);
    return out;
}

// The digits after the equals sign show the width, as in v3 r0C=09 and v3 r01=1234. The interrupt
// flag is left out, so comparing these lines doesn't check it.
std::string describe(const RegisterWrite& write) {
    char text[48];
    if (write.width == 16)
        std::snprintf(text, sizeof text, "v%d r%02X=%04X", write.voice, write.reg, write.value);
    else
        std::snprintf(text, sizeof text, "v%d r%02X=%02X", write.voice, write.reg, write.value);
    return text;
}

std::vector<std::string> describe(const std::vector<RegisterWrite>& writes) {
    std::vector<std::string> lines;
    for (const RegisterWrite& write : writes)
        lines.push_back(describe(write));
    return lines;
}

} // namespace gf1::test
