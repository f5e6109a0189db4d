// Speed of the software card: voice-frames per second with every active voice playing looped
// 8- and 16-bit samples, and the cost of one port access. A real card does 617 400 voice-frames
// per second; the engine should manage a thousand times that on one core.
#include "CpuClock.h"
#include "emu/Machine.h"
#include "emu/gf1/VoiceKernels.h"
#include "platform/InterruptFlag.h"
#include "platform/hosted/HostedPlatform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = bench::ThreadCpuClock; // see CpuClock.h
constexpr uint32_t UPLOAD_BYTES = 500 * 1024;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Ports {
    gf1::PortIo& io;
    void reg8(uint8_t reg, uint8_t value) {
        io.out8(0x323, reg);
        io.out8(0x325, value);
    }
    void reg16(uint8_t reg, uint16_t value) {
        io.out8(0x323, reg);
        io.out16(0x324, value);
    }
    void address(uint8_t highReg, uint32_t accumulator) {
        reg16(highReg, uint16_t((accumulator >> 16) & 0x1FFF));
        reg16(uint8_t(highReg + 1), uint16_t(accumulator));
    }
    void poke(uint32_t at, uint8_t value) {
        reg16(0x43, uint16_t(at));
        reg8(0x44, uint8_t(at >> 16));
        io.out8(0x327, value);
    }
};

// N voices: even voices 8-bit, odd voices 16-bit, forward and bidirectional loops at unrelated
// pitches; with `ramps`, every voice's volume also sweeps up and down for ever at rates of one
// step per 1, 8 or 64 frames.
void setUpVoices(gf1::Machine& machine, Ports& ports, uint32_t voices, bool ramps,
                 uint32_t loopSamples = 0) {
    ports.reg8(0x4C, 0x00);
    ports.reg8(0x4C, 0x01);
    ports.reg8(0x0E, uint8_t(0xC0 | (voices - 1)));
    ports.reg8(0x4C, 0x07);
    ports.io.out8(0x220, 0x08);
    for (uint32_t i = 0; i < 0x10000; ++i)
        ports.poke(i, uint8_t(i * 37 + (i >> 7)));
    for (uint32_t i = 0; i < 0x10000; ++i)
        ports.poke(0x40000 + i, uint8_t(i * 11));
    for (uint8_t v = 0; v < voices; ++v) {
        bool data16 = v % 2 == 1;
        uint32_t base = data16 ? 0x40000 + 0x100 * uint32_t(v) : 0x200 * uint32_t(v);
        uint32_t length = loopSamples ? loopSamples : 3000 + 997 * uint32_t(v);
        ports.io.out8(0x322, v);
        ports.reg8(0x00, 0x03);
        ports.reg16(0x01, uint16_t(0x0300 + 0x5D * v));
        ports.address(0x02, base << 9);
        ports.address(0x04, (base + length) << 9);
        ports.address(0x0A, (base + 17 * v) << 9);
        ports.reg16(0x09, 0xC000);
        ports.reg8(0x0C, uint8_t(v % 16));
        if (ramps) {
            static const uint8_t rates[3] = {0x05, 0x43, 0x81};
            ports.reg8(0x06, rates[v % 3]);
            ports.reg8(0x07, 0x40);
            ports.reg8(0x08, 0xF0);
            ports.reg8(0x0D, 0x18); // loop + bidirectional: ramps for ever
        } else {
            ports.reg8(0x0D, 0x03);
        }
        ports.reg8(0x00, uint8_t((data16 ? 0x04 : 0x00) | (v % 4 == 3 ? 0x18 : 0x08)));
    }
    (void)machine;
}

void voiceFrames(uint32_t voices, bool ramps, uint32_t loopSamples = 0) {
    gf1::Machine machine;
    gf1::HostedPlatform hosted(machine);
    Ports ports{hosted.ports()};
    setUpVoices(machine, ports, voices, ramps, loopSamples);
    std::vector<int16_t> buffer(2 * 4096);
    machine.render(buffer.data(), 4096); // warm up
    // The best of many short rounds: the figure of an unloaded core.
    double best = 0;
    for (int round = 0; round < 30; ++round) {
        const size_t frames = 400'000;
        auto start = Clock::now();
        for (size_t done = 0; done < frames; done += 4096)
            machine.render(buffer.data(), 4096);
        double rate = double(frames) * voices / secondsSince(start);
        best = std::max(best, rate);
    }
    char label[40];
    std::snprintf(label, sizeof label, "%s%s:", ramps ? "ramping" : "steady",
                  loopSamples ? (", " + std::to_string(loopSamples) + "-sample loops").c_str()
                              : "");
    std::printf("%-4s %2u voices, %-26s %8.3g voice-frames/s  (%5.0f x a real card)\n",
                gf1::kernelSetName(gf1::kernelSet()), voices, label, best, best / 617400.0);
}

void portAccess() {
    gf1::Machine machine;
    gf1::HostedPlatform hosted(machine);
    gf1::PortIo& io = hosted.ports();
    gf1::InterruptFlag& flag = hosted.interrupts();
    Ports ports{io};
    double bestAccess = 1e9, bestUpload = 1e9;
    for (int round = 0; round < 5; ++round) {
        const int accesses = 4'000'000;
        auto start = Clock::now();
        for (int i = 0; i < accesses / 2; ++i) {
            io.out8(0x322, uint8_t(i & 0x1F));
            (void)io.in8(0x322);
        }
        bestAccess = std::min(bestAccess, secondsSince(start) / accesses);

        // A 500 KB upload as the driver makes it: one bracketed dramPoke per byte.
        start = Clock::now();
        for (uint32_t at = 0; at < UPLOAD_BYTES; ++at) {
            gf1::InterruptsOff off(flag);
            ports.poke(at, uint8_t(at));
        }
        bestUpload = std::min(bestUpload, secondsSince(start));
    }
    std::printf("port access (voice select write / read): %.1f ns\n", bestAccess * 1e9);
    std::printf(
        "500 KB upload, one bracketed 5-access poke per byte: %.1f ms (%.1f ns per access)\n",
        bestUpload * 1e3, bestUpload / (UPLOAD_BYTES * 5.0) * 1e9);
}

} // namespace

// "card_bench voices" or "card_bench ports" runs only that half; "card_bench voices AVX2" (or
// SSE2) only that set of kernels, for profiling one of them.
int main(int argc, char** argv) {
    std::string only = argc > 1 ? argv[1] : "";
    std::string kernels = argc > 2 ? argv[2] : "";
    if (only != "ports") {
        // Each set of mixing kernels the CPU runs; the program itself uses the last.
        for (gf1::KernelSet set : {gf1::KernelSet::Sse2, gf1::KernelSet::Avx2}) {
            if (!kernels.empty() && kernels != gf1::kernelSetName(set)) continue;
            if (!gf1::useKernelSet(set)) {
                std::printf("%s: not available on this CPU\n", gf1::kernelSetName(set));
                continue;
            }
            for (uint32_t voices : {14u, 32u}) {
                voiceFrames(voices, false);
                voiceFrames(voices, true);
            }
            // Short loops (chip-music waveforms) turn every few dozen frames.
            voiceFrames(32, false, 32);
            // A few turns per block, too few for one fetch across them to pay.
            voiceFrames(32, false, 512);
        }
    }
    if (only != "voices") portAccess();
    return 0;
}
