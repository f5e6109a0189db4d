// Finding the card, resetting the GF1, programming its IRQ and DMA latches, sizing its DRAM.
#include "device/gus/GusDevice.h"

namespace gf1 {

const std::array<IrqRow, 16> GusDevice::irqTable = {{
    {0, 0xFE, 0x60, 0x20, 0x21}, // IRQ 0
    {0, 0xFD, 0x61, 0x20, 0x21}, // IRQ 1
    {1, 0xFB, 0x62, 0x20, 0x21}, // IRQ 2 (also the cascade row for lines 8..15)
    {3, 0xF7, 0x63, 0x20, 0x21}, // IRQ 3
    {0, 0xEF, 0x64, 0x20, 0x21}, // IRQ 4
    {2, 0xDF, 0x65, 0x20, 0x21}, // IRQ 5
    {0, 0xBF, 0x66, 0x20, 0x21}, // IRQ 6
    {4, 0x7F, 0x67, 0x20, 0x21}, // IRQ 7
    {0, 0xFE, 0x60, 0xA0, 0xA1}, // IRQ 8
    {0, 0xFD, 0x61, 0xA0, 0xA1}, // IRQ 9
    {0, 0xFB, 0x62, 0xA0, 0xA1}, // IRQ 10
    {5, 0xF7, 0x63, 0xA0, 0xA1}, // IRQ 11
    {6, 0xEF, 0x64, 0xA0, 0xA1}, // IRQ 12
    {0, 0xDF, 0x65, 0xA0, 0xA1}, // IRQ 13
    {0, 0xBF, 0x66, 0xA0, 0xA1}, // IRQ 14
    {7, 0x7F, 0x67, 0xA0, 0xA1}, // IRQ 15
}};

// DMA latch codes of channels 0..7; 0 where the card cannot use the channel.
const std::array<uint8_t, 8> GusDevice::dmaTable = {0, 1, 0, 2, 0, 3, 4, 5};

bool GusDevice::probeCard() {
    statusPort = uint32_t(basePort) + 0x006;
    timerControlPort = uint32_t(basePort) + 0x008;
    timerDataPort = uint32_t(basePort) + 0x009;
    latchPort = uint32_t(basePort) + 0x00B;
    voiceSelectPort = uint32_t(basePort) + 0x102;
    registerSelectPort = uint32_t(basePort) + 0x103;
    dataLowPort = uint32_t(basePort) + 0x104;
    dataHighPort = uint32_t(basePort) + 0x105;
    dramPort = uint32_t(basePort) + 0x107;

    gf1Write8(0x4C, 0); // reset: GF1 held in reset
    gf1Delay();
    gf1Delay();
    gf1Write8(0x4C, 1); // reset: GF1 running
    gf1Delay();
    gf1Delay();

    uint8_t saved0 = dramPeek(0);
    uint8_t saved1 = dramPeek(1);
    dramPoke(0, 0xAA);
    dramPoke(1, 0x55);
    uint8_t read0 = dramPeek(0);
    uint8_t read1 = dramPeek(1);
    dramPoke(0, saved0);
    dramPoke(1, saved1);
    return read0 == 0xAA && read1 == 0x55;
}

void GusDevice::resetCard() {
    dramPoke(0, 0);
    dramPoke(1, 0);

    auto off = interruptsOff();
    gf1Write8(0x4C, 0); // reset: GF1 held in reset
    for (int i = 0; i < 10; ++i)
        gf1Delay();
    gf1Write8(0x4C, 1); // reset: GF1 running
    for (int i = 0; i < 10; ++i)
        gf1Delay();

    gf1Write8(0x41, 0);                                // DRAM DMA control
    gf1Write8(0x45, 0);                                // timer control: both timers off
    gf1Write8(0x49, 0);                                // sampling control
    gf1Write8(0x0E, uint8_t((voiceCount - 1) | 0xC0)); // active voices

    auto clearPendingRequests = [this] {
        in8(statusPort);
        gf1Read8(0x41); // DRAM DMA control: reading acknowledges its interrupt
        gf1Read8(0x49); // sampling control: likewise
        gf1Read8(0x8F); // IRQ source: consumes one voice report
    };
    clearPendingRequests();

    for (int32_t voice = 0; voice < voiceCount; ++voice) {
        selectVoice(voice);
        gf1Write8(0x00, 3); // voice control: stopped
        gf1Write8(0x0D, 3); // volume ramp control: stopped
        gf1Delay();
        gf1Write16(0x01, 0x0400); // frequency control
        gf1Write16(0x02, 0);      // start address high
        gf1Write16(0x03, 0);      // start address low
        gf1Write16(0x04, 0);      // end address high
        gf1Write16(0x05, 0);      // end address low
        gf1Write8(0x06, 0x3F);    // volume ramp rate
        gf1Write8(0x07, 0x10);    // volume ramp start
        gf1Write8(0x08, 0xE0);    // volume ramp end
        gf1Write16(0x09, 0);      // current volume
        gf1Write16(0x0A, 0);      // current address high
        gf1Write16(0x0B, 0);      // current address low
        gf1Write8(0x0C, 7);       // pan: centre
    }

    clearPendingRequests();
    gf1Write8(0x4C, 7); // reset: running, with output and interrupts on
}

void GusDevice::programLatches() {
    const uint8_t dmaCode = uint8_t(dmaTable[size_t(dmaChannel)] | 0x40);
    const uint8_t irqCode = uint8_t(irqRow->latchCode | 0x40);
    const uint8_t mix = mixControl;
    const uint32_t mixPort = uint32_t(basePort);
    const uint32_t registerControlPort = uint32_t(basePort) + 0x00F;

    auto off = interruptsOff();
    out8(registerControlPort, 5);
    out8(mixPort, mix);
    out8(latchPort, 0);
    out8(registerControlPort, 0);
    out8(mixPort, mix);
    out8(latchPort, uint8_t(dmaCode | 0x80));
    out8(mixPort, uint8_t(mix | 0x40)); // bit 6: the latch port reaches the IRQ latch
    out8(latchPort, irqCode);
    out8(mixPort, mix);
    out8(latchPort, dmaCode);
    out8(mixPort, uint8_t(mix | 0x40));
    out8(latchPort, irqCode);
    out8(voiceSelectPort, 0);
    mixControl |= 0x09; // bits 0 and 3 join the shadow once the latches are set
    out8(mixPort, mixControl);
    out8(voiceSelectPort, 0);
}

uint32_t GusDevice::measureDram() {
    const uint8_t saved0 = dramPeek(0);
    dramPoke(0, 0xAA);
    if (dramPeek(0) != 0xAA) return 0;
    dramPoke(0, 0);

    // Probe 1 KB steps until a byte doesn't hold or address 0 changes (the address wrapped).
    // Byte 0 is looked at while the probe value stands: on a board whose upper addresses wrap
    // it is that write that reaches byte 0, and restoring the byte would hide it.
    uint32_t blocks = 1;
    for (uint32_t address = 0x400; address < 0x100000; address += 0x400) {
        uint8_t saved = dramPeek(address);
        dramPoke(address, 0xAA);
        const bool holds = dramPeek(address) == 0xAA;
        const bool wrapped = dramPeek(0) != 0;
        dramPoke(address, saved);
        if (!holds || wrapped) break;
        ++blocks;
    }
    dramPoke(0, saved0);
    return blocks * 1024;
}

} // namespace gf1
