// Port decoding, mix control (B+0x000) and the latches (B+0x00B) of the UltraSound board.
#include "emu/gf1/GusCard.h"

#include <algorithm>

namespace gf1 {

GusCard::GusCard(uint16_t basePort, uint32_t memoryBytes) : chip_(memoryBytes), base_(basePort) {
    routeIrq();
}

uint8_t GusCard::read(uint16_t port) {
    const uint16_t offset = uint16_t(port - base_);
    if (offset == 0x107) return chip_.readDram(); // DRAM data: the settle delay's port
    switch (offset) {
    case 0x006: return chip_.irqStatus();      // IRQ status
    case 0x008: return chip_.timerStatus();    // timer control / status
    case 0x009: return chip_.timerData();      // timer data: the last byte written
    case 0x102: return chip_.voiceSelect();    // voice select
    case 0x103: return chip_.registerSelect(); // register select
    case 0x104: return chip_.readDataLow();    // data low
    case 0x105: return chip_.readDataHigh();   // data high
    case 0x107: return chip_.readDram();       // DRAM data
    default: return 0xFF;                      // mix control and the latches are write-only
    }
}

bool GusCard::write(uint16_t port, uint8_t value) {
    // The board sees only writes to its own ports; any of them closes the latch window.
    bool latchWindow = latchWindow_;
    latchWindow_ = false;
    const uint16_t offset = uint16_t(port - base_);
    // The ports of a DRAM poke first, tested in turn: the branches learn the poke's pattern,
    // where one jump through a table mispredicts. Selects, the data latch and DRAM touch
    // nothing that drives the line.
    if (offset == 0x103) { // register select
        chip_.writeRegisterSelect(value);
        return false;
    }
    if (offset == 0x107) { // DRAM data
        chip_.writeDram(value);
        return false;
    }
    switch (offset) {
    case 0x105: // data high: the DRAM address needs no look at the line
        chip_.writeDataHigh(value);
        return !isDramAddress(chip_.registerSelect());
    case 0x102: chip_.writeVoiceSelect(value); return false; // voice select
    case 0x104: chip_.writeDataLow(value); return false;     // data low: latched only
    case 0x000:                                              // mix control
        mixControl_ = value;
        latchWindow_ = true;
        routeIrq();
        return true;
    case 0x006: return false;                               // IRQ status ignores writes
    case 0x008: chip_.writeTimerIndex(value); return false; // timer control
    case 0x009: chip_.writeTimerData(value); return true;   // timer data
    case 0x00B:                                             // IRQ / DMA latch
        if (!latchWindow) return false;
        if (mixControl_ & 0x40)
            irqLatch_ = value;
        else
            dmaLatch_ = value;
        routeIrq();
        return true;
    case 0x00F: registerControl_ = value; return false; // register control: stored only
    default: return false;
    }
}

bool GusCard::writeData16(uint16_t value) {
    latchWindow_ = false;
    chip_.writeData16(value);
    // Only voice and ramp control, reached as 8-bit voice registers, can change pending reports;
    // 16-bit registers and 8-bit global ones (which ignore a 16-bit write) cannot.
    const uint8_t reg = chip_.registerSelect();
    return reg == 0x00 || reg == 0x0D;
}

void GusCard::routeIrq() {
    // Until mix-control bit 3 enables the latches the board drives no line.
    static constexpr int IRQ_OF_CODE[8] = {0, 2, 5, 3, 7, 11, 12, 15};
    routedIrq_ = (mixControl_ & 0x08) ? IRQ_OF_CODE[irqLatch_ & 0x07] : 0;
}

void GusCard::render(int16_t* out, uint32_t frames) {
    chip_.render(out, frames);
    // Mix-control bit 1: line out disabled.
    if (mixControl_ & 0x02) std::fill_n(out, 2 * size_t(frames), int16_t{0});
}

} // namespace gf1
