// One 8259 interrupt controller, as much as the card needs: edge-triggered inputs, mask,
// in-service levels with fixed priority, specific and non-specific end of interrupt (the Intel
// 8259A data sheet).
#pragma once

#include <cstdint>

namespace gf1 {

class Pic8259 {
public:
    static constexpr int NONE = -1;

    // An input line; a request is latched only on a low-to-high change.
    void setInput(int line, bool high);

    // Command port (0x20 / 0xA0) and data port (0x21 / 0xA1).
    void writeCommand(uint8_t value);
    uint8_t readCommand() const { return readInService_ ? inService_ : requests_; }
    void writeMask(uint8_t value) { mask_ = value; }
    uint8_t mask() const { return mask_; }

    // The line that would be delivered now, given `extraRequests` (the slave's output on the
    // master's cascade line); NONE while masked or blocked by an equal or higher level.
    int deliverable(uint8_t extraRequests = 0) const;
    // The processor takes the request: it moves from requested to in service.
    void acknowledge(int line);
    uint8_t requests() const { return requests_; }
    uint8_t inService() const { return inService_; }

private:
    uint8_t inputs_ = 0;
    uint8_t requests_ = 0;
    uint8_t inService_ = 0;
    uint8_t mask_ = 0xFF; // every line masked until a driver unmasks its own
    bool readInService_ = false;
};

} // namespace gf1
