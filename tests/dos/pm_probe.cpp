// PMPROBE.EXE: the DOS program's loader and platform measured and tried under DOS, beside
// GF1PLAY.EXE (the same loader, runtime and driver):
//   PMPROBE ticks FILE SECONDS   the card's timer IRQ against the PC's timer: the count, and the
//                                intervals in PIT counts, first while the foreground calls DOS,
//                                then while it stays in protected mode
//   PMPROBE trips                the time of a bare switch to real mode and back, of int 21h 0Bh
//                                and of int 16h 01h
//   PMPROBE startup FILE         the time to load a module and to upload its samples, then to
//                                give its card memory back (the stopped song's voices sound on
//                                until the card's reset after that)
//   PMPROBE fault FILE           plays FILE, then loads a bad selector: the register dump,
//                                errorlevel 3, and the vectors and 8259 masks as before
#include "device/gus/GusDevice.h"
#include "platform/dos/DosCalls.h"
#include "platform/dos/DosExit.h"
#include "platform/dos/DosHeap.h"
#include "platform/dos/DosPlatform.h"
#include "platform/dos/LoaderRecord.h"
#include "song/SongFormat.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t PIT_HZ = 1193182;

gf1::dos::DosPorts ports;

// PIT channel 0 in mode 2 counts down by one per 1/1193182 s, reloading at 65536 as the BIOS has
// it, so the difference of two reads less than a BIOS tick apart is the time between them.
void pitLinear() {
    ports.out8(0x43, 0x34); // channel 0, low then high byte, mode 2
    ports.out8(0x40, 0);
    ports.out8(0x40, 0);
}
void pitBack() {
    ports.out8(0x43, 0x36); // channel 0, mode 3 as the BIOS sets it
    ports.out8(0x40, 0);
    ports.out8(0x40, 0);
}
uint16_t pitCount() {
    ports.out8(0x43, 0x00); // latch channel 0
    const uint8_t low = ports.in8(0x40);
    return uint16_t(low | ports.in8(0x40) << 8);
}

struct Intervals {
    uint32_t count = 0, sum = 0, least = 0xFFFFFFFF, most = 0;
    uint16_t last = 0;
    void take(uint16_t now) {
        if (count > 0) {
            const uint32_t delta = uint16_t(last - now);
            sum += delta;
            least = delta < least ? delta : least;
            most = delta > most ? delta : most;
        }
        last = now;
        ++count;
    }
};
Intervals* measuring = nullptr;

gf1::GusDevice* openDevice = nullptr;

// Only the timer's IRQs are timed; the card raises the same line for ended volume ramps.
void probeEntry() {
    if (measuring != nullptr &&
        (ports.in8(uint16_t(openDevice->statusPort)) & openDevice->timerEnable) != 0) // IRQ status
        measuring->take(pitCount());
    gf1::interruptEntry();
}

void shutDownCard() {
    gf1::GusDevice* device = openDevice;
    openDevice = nullptr;
    delete device;
}

uint8_t vectorOf(int32_t irq) {
    return uint8_t(irq < 8 ? irq + 8 : irq + 0x68);
}

std::unique_ptr<gf1::Song> loadSong(const char* file) {
    std::unique_ptr<gf1::Song> song = gf1::createSong(file);
    if (song == nullptr || song->load() != gf1::SND_OK) {
        std::printf("pmprobe: cannot load %s\n", file);
        gf1::dos::finish(1);
    }
    return song;
}

gf1::Platform& platform() {
    static gf1::dos::DosInterruptFlag interrupts;
    static gf1::dos::DosEnvironment environment;
    static gf1::Platform p{ports, interrupts, gf1::dos::programVectors(), environment};
    return p;
}

void prepare(gf1::Song& song) {
    openDevice = new gf1::GusDevice(platform());
    if (gf1::SoundError e = openDevice->prepareSong(song, 0); e != gf1::SND_OK) {
        std::printf("pmprobe: prepareSong failed: %d\n", int(e));
        gf1::dos::finish(1);
    }
}

void waitTicks(uint32_t ticks, bool callDos) {
    const uint32_t start = gf1::dos::biosTicks();
    while (gf1::dos::biosTicks() - start < ticks) {
        if (callDos) {
            gf1::dos::Regs r;
            r.eax = 0x0B00; // check standard input status
            gf1::dos::call(gf1::dos::Service::dos, r);
        }
    }
}

void report(const char* phase, const Intervals& i, uint32_t ticks) {
    const uint32_t intervals = i.count > 1 ? i.count - 1 : 1;
    const uint32_t mean = i.sum / intervals;
    // The card's nominal period: its steps of 80 us (timer 1) or 320 us (timer 2).
    const uint32_t steps = 256u - openDevice->timerCount;
    const uint64_t nominal = uint64_t(steps) * (openDevice->timerEnable == 4 ? 80 : 320) * PIT_HZ;
    const uint64_t elapsedCounts = uint64_t(ticks) * 65536;
    std::printf("%s: %u IRQs in %u BIOS ticks (%u ms), %u at the card's nominal period of %u "
                "PIT counts; intervals min %u mean %u max %u\n",
                phase, i.count, ticks, uint32_t(elapsedCounts * 1000 / PIT_HZ),
                uint32_t(elapsedCounts * 1000000 / nominal), uint32_t(nominal / 1000000), i.least,
                mean, i.most);
}

void ticks(const char* file, uint32_t seconds) {
    std::unique_ptr<gf1::Song> song = loadSong(file);
    prepare(*song);
    platform().vectors.setVector(vectorOf(openDevice->irqLine), {&probeEntry, 0});
    pitLinear();
    openDevice->startSong(*song);
    const uint32_t ticksWanted = seconds * 182 / 10;
    Intervals withDos, inPm;
    waitTicks(2, false);
    for (int phase = 0; phase < 2; ++phase) {
        Intervals& i = phase == 0 ? withDos : inPm;
        const uint32_t start = gf1::dos::biosTicks();
        measuring = &i;
        waitTicks(ticksWanted, phase == 0);
        measuring = nullptr;
        report(phase == 0 ? "with DOS calls" : "in protected mode", i,
               gf1::dos::biosTicks() - start);
    }
    openDevice->stopSong(*song);
    pitBack();
    openDevice->freeSong(*song);
}

void trips() {
    gf1::dos::DosInterruptFlag flag;
    pitLinear();
    const struct {
        const char* name;
        uint32_t vector;
        uint32_t eax;
    } calls[] = {{"bare round trip", 0x100, 0},
                 {"int 21h 0Bh", 0x21, 0x0B00},
                 {"int 16h 01h", 0x16, 0x0100},
                 {"bare round trip", 0x100, 0}};
    for (const auto& c : calls) {
        uint32_t best = 0xFFFFFFFF, sum = 0;
        for (int batch = 0; batch < 50; ++batch) {
            const uint32_t saved = flag.saveAndDisable();
            const uint16_t before = pitCount();
            for (int i = 0; i < 100; ++i) {
                gf1::dos::Regs r;
                r.eax = c.eax;
                pmRealInt(c.vector, &r);
            }
            const uint32_t delta = uint16_t(before - pitCount());
            flag.restore(saved);
            best = delta < best ? delta : best;
            sum += delta;
        }
        // 100 calls in `best` counts: ns per call = best * 1e9 / PIT_HZ / 100.
        std::printf("%s: %u ns (mean of 50 batches of 100: %u ns)\n", c.name,
                    uint32_t(uint64_t(best) * 10000000 / PIT_HZ),
                    uint32_t(uint64_t(sum) * 200000 / PIT_HZ));
    }
    pitBack();
}

void startup(const char* file) {
    const uint32_t t0 = gf1::dos::biosTicks();
    std::unique_ptr<gf1::Song> song = loadSong(file);
    const uint32_t t1 = gf1::dos::biosTicks();
    prepare(*song);
    const uint32_t t2 = gf1::dos::biosTicks();
    openDevice->freeSong(*song);
    const uint32_t t3 = gf1::dos::biosTicks();
    auto ms = [](uint32_t ticks) { return ticks * 10000 / 182; };
    std::printf("%s: load %u ms, upload %u ms, free %u ms (BIOS ticks of 55 ms)\n", file,
                ms(t1 - t0), ms(t2 - t1), ms(t3 - t2));
}

void fault(const char* file) {
    std::unique_ptr<gf1::Song> song = loadSong(file);
    prepare(*song);
    openDevice->startSong(*song);
    waitTicks(18, false);
    asm volatile("movw $0x7FF8, %%ax; movw %%ax, %%ds" ::: "ax", "memory"); // past the GDT: #GP
}

} // namespace

extern "C" int dosMain() {
    gf1::dos::initHeap();
    gf1::dos::setExitHook(&shutDownCard);
    const uint16_t psp = gf1::dos::programSegment();
    char tail[128];
    const size_t length = gf1::dos::peek8(psp, 0x80) & 0x7F;
    for (size_t i = 0; i < length; ++i)
        tail[i] = char(gf1::dos::peek8(psp, uint16_t(0x81 + i)));
    tail[length] = 0;
    char* words[4] = {};
    int count = 0;
    for (char* at = tail; *at != 0 && count < 4;) {
        while (*at == ' ' || *at == '\r')
            *at++ = 0;
        if (*at == 0) break;
        words[count++] = at;
        while (*at != 0 && *at != ' ' && *at != '\r')
            ++at;
    }
    if (count >= 1 && std::strcmp(words[0], "trips") == 0) {
        trips();
    } else if (count >= 3 && std::strcmp(words[0], "ticks") == 0) {
        ticks(words[1], uint32_t(std::strtol(words[2], nullptr, 10)));
    } else if (count >= 2 && std::strcmp(words[0], "startup") == 0) {
        startup(words[1]);
    } else if (count >= 2 && std::strcmp(words[0], "fault") == 0) {
        fault(words[1]);
        std::printf("pmprobe: no fault\n");
    } else {
        std::printf("usage: PMPROBE ticks FILE SECONDS | trips | startup FILE | fault FILE\n");
        return 2;
    }
    gf1::dos::finish(0);
}
