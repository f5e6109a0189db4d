// Load plus prepareSong of a 500 KB module, every sample byte going to the card through dramPoke
// (five port accesses each), of the largest MOD of the test corpus, and of the largest XM, whose
// samples the card holds only reduced (planned, narrowed, halved). Best of nine.
#include "CpuClock.h"
#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/InterruptFlag.h"
#include "platform/hosted/HostedPlatform.h"
#include "song/SongFormat.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = bench::ThreadCpuClock; // see CpuClock.h
constexpr int ROUNDS = 9;

template <typename AnyClock = Clock> double msSince(typename AnyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(AnyClock::now() - start).count();
}

void putBigEndian16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = uint8_t(value >> 8);
    bytes[at + 1] = uint8_t(value);
}

// A 4-channel M.K. module of 31 samples holding sampleBytes between them (about even shares),
// every other one looped, and one pattern with a note per channel. Noise for data: the upload's
// cost doesn't depend on it.
std::vector<uint8_t> buildModule(uint32_t sampleBytes) {
    constexpr size_t headerBytes = 1084, patternBytes = 64 * 4 * 4;
    std::vector<uint8_t> bytes(headerBytes + patternBytes, 0);
    std::memcpy(bytes.data(), "load_upload bench", 17);
    uint32_t left = sampleBytes;
    for (int s = 0; s < 31; ++s) {
        // Whole words, the last sample taking what the others left.
        uint32_t length = s == 30 ? left : std::min(left, (sampleBytes / 31) & ~1u);
        length &= ~1u;
        left -= length;
        const size_t header = 20 + size_t(s) * 30;
        putBigEndian16(bytes, header + 22, length / 2);
        bytes[header + 25] = 64; // volume
        if (s % 2 == 1) {
            putBigEndian16(bytes, header + 26, length / 4);              // loop start, words
            putBigEndian16(bytes, header + 28, length / 2 - length / 4); // loop length, words
        } else {
            putBigEndian16(bytes, header + 28, 1); // no loop
        }
    }
    bytes[950] = 1; // song length
    bytes[951] = 0x7F;
    std::memcpy(bytes.data() + 1080, "M.K.", 4);
    for (int channel = 0; channel < 4; ++channel) {
        uint8_t* cell = bytes.data() + headerBytes + size_t(channel) * 4;
        const int sample = channel + 1, period = 428; // C-2
        cell[0] = uint8_t((sample & 0xF0) | (period >> 8));
        cell[1] = uint8_t(period);
        cell[2] = uint8_t((sample & 0x0F) << 4);
    }
    uint32_t noise = 0x12345678;
    for (uint32_t i = 0; i < sampleBytes; ++i) {
        noise = noise * 1664525u + 1013904223u;
        bytes.push_back(uint8_t(noise >> 24));
    }
    return bytes;
}

struct Timing {
    double loadMs = 1e30;
    double prepareMs = 1e30;
    double totalMs = 1e30;
    uint32_t sampleBytes = 0;
    bool ok = false;
};

// A fresh machine and device each round, as at the player's start: shared with an audio thread
// as live play has it, or on one thread as a render runs it.
Timing measure(const std::string& path, gf1::MachineThreads threads) {
    Timing best;
    for (int round = 0; round < ROUNDS; ++round) {
        gf1::Machine machine(gf1::CardConfig{}, threads);
        gf1::HostedPlatform hosted(machine); // ULTRASND: the process's, else the machine's card
        gf1::GusDevice device(hosted.platform());
        const auto start = Clock::now();
        std::unique_ptr<gf1::Song> loaded = gf1::createSong(path);
        if (!loaded || loaded->load() != gf1::SND_OK) return best;
        gf1::Song& song = *loaded;
        const double loadMs = msSince(start);
        if (device.prepareSong(song, 0) != gf1::SND_OK) return best;
        const double totalMs = msSince(start);
        best.sampleBytes = 0; // what went to the card
        for (int32_t i = 0; i < song.sampleCount; ++i)
            if (song.samples[i].cardAddress != 0) best.sampleBytes += song.samples[i].length;
        device.freeSong(song);
        best.loadMs = std::min(best.loadMs, loadMs);
        best.prepareMs = std::min(best.prepareMs, totalMs - loadMs);
        best.totalMs = std::min(best.totalMs, totalMs);
        best.ok = true;
    }
    return best;
}

void report(const char* label, const std::string& path) {
    for (gf1::MachineThreads threads : {gf1::MachineThreads::Shared, gf1::MachineThreads::One}) {
        const Timing t = measure(path, threads);
        const std::string name =
            std::string(label) + (threads == gf1::MachineThreads::One ? ", one thread" : ", live");
        if (!t.ok) {
            std::printf("%-56s failed to load or prepare\n", name.c_str());
            continue;
        }
        std::printf("%-56s %7u %9.2f %12.2f %9.2f %10.2f\n", name.c_str(), t.sampleBytes, t.loadMs,
                    t.prepareMs, t.totalMs, t.prepareMs * 1e6 / (t.sampleBytes * 5.0));
    }
}

// --- Where an upload's time goes ---------------------------------------------------------

// Short rounds, many of them: on a busy machine the best of them is the figure of a free core.
constexpr uint32_t BREAKDOWN_BYTES = 32 * 1024;
constexpr int BREAKDOWN_ROUNDS = 200;
constexpr double ACCESSES_PER_BYTE = 5.0; // 0x43 select, 16-bit address, 0x44 select, high, data

// ns per emulated port access of `pokeAll`, which stores BREAKDOWN_BYTES bytes.
template <typename AnyClock = Clock, typename PokeAll> double nsPerAccess(PokeAll pokeAll) {
    double best = 1e30;
    for (int round = 0; round < BREAKDOWN_ROUNDS; ++round) {
        const auto start = AnyClock::now();
        pokeAll();
        best = std::min(best, msSince<AnyClock>(start));
    }
    return best * 1e6 / (BREAKDOWN_BYTES * ACCESSES_PER_BYTE);
}

// A card opened far enough for DRAM access: the chip out of reset.
struct BareMachine {
    gf1::Machine machine;
    gf1::HostedPlatform hosted{machine};
};

// The same 500 KB upload, one layer taken away at a time: the driver's dramPoke (virtual port
// and flag calls, the bracket, the state lock, the card); the machine's own calls with and
// without the bracket; the card's decoding alone; the lock and the bracket alone.
void breakdown() {
    BareMachine rig;
    gf1::GusDevice device(rig.hosted.platform());
    if (device.open(4, 0) != gf1::SND_OK) {
        std::printf("breakdown: the device does not open\n");
        return;
    }
    const double driver = nsPerAccess([&] {
        for (uint32_t at = 0; at < BREAKDOWN_BYTES; ++at)
            device.dramPoke(at, at);
    });
    gf1::PortIo& io = rig.hosted.ports();
    gf1::InterruptFlag& flag = rig.hosted.interrupts();
    const double ports = nsPerAccess([&] {
        for (uint32_t at = 0; at < BREAKDOWN_BYTES; ++at) {
            gf1::InterruptsOff off(flag);
            io.out8(0x323, 0x43);
            io.out16(0x324, uint16_t(at));
            io.out8(0x323, 0x44);
            io.out8(0x325, uint8_t(at >> 16));
            io.out8(0x327, uint8_t(at));
        }
    });
    gf1::Machine& m = rig.machine;
    auto machinePoke = [&m](uint32_t at) {
        m.out8(0x323, 0x43);
        m.out16(0x324, uint16_t(at));
        m.out8(0x323, 0x44);
        m.out8(0x325, uint8_t(at >> 16));
        m.out8(0x327, uint8_t(at));
    };
    const double bracketed = nsPerAccess([&] {
        for (uint32_t at = 0; at < BREAKDOWN_BYTES; ++at) {
            uint32_t saved = m.saveAndDisableInterrupts();
            machinePoke(at);
            m.restoreInterrupts(saved);
        }
    });
    const double unbracketed = nsPerAccess([&] {
        for (uint32_t at = 0; at < BREAKDOWN_BYTES; ++at)
            machinePoke(at);
    });
    gf1::GusCard& card = m.card();
    const double decoding = nsPerAccess([&] {
        for (uint32_t at = 0; at < BREAKDOWN_BYTES; ++at) {
            card.write(0x323, 0x43);
            card.writeData16(uint16_t(at));
            card.write(0x323, 0x44);
            card.write(0x325, uint8_t(at >> 16));
            card.write(0x327, uint8_t(at));
        }
    });
    const double bracketOnly = nsPerAccess([&] {
        for (uint32_t at = 0; at < BREAKDOWN_BYTES; ++at)
            m.restoreInterrupts(m.saveAndDisableInterrupts());
    });
    std::mutex mutex;
    const double lockOnly = nsPerAccess([&] {
        for (uint32_t at = 0; at < BREAKDOWN_BYTES; ++at) {
            mutex.lock();
            mutex.unlock();
        }
    });
    // The bracket's own form: a try first, so that a thread about to block counts itself.
    const double tryLockOnly = nsPerAccess([&] {
        for (uint32_t at = 0; at < BREAKDOWN_BYTES; ++at)
            if (mutex.try_lock()) mutex.unlock();
    });
    // Contended: an audio thread renders 256-frame chunks flat out meanwhile (14 voices).
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<int16_t> buffer(2 * 256);
        while (!stop.load(std::memory_order_relaxed))
            m.render(buffer.data(), 256);
    });
    // (in real time: waiting for the other thread is the point)
    const double contended = nsPerAccess<std::chrono::steady_clock>([&] {
        for (uint32_t at = 0; at < BREAKDOWN_BYTES; ++at)
            device.dramPoke(at, at);
    });
    stop = true;
    audio.join();
    device.shutdown();
    std::printf("\nDRAM pokes, ns per port access (5 a byte), thread CPU time, best of %d rounds "
                "of %u bytes:\n",
                BREAKDOWN_ROUNDS, BREAKDOWN_BYTES);
    std::printf("  driver dramPoke, all layers                    %6.2f  (goal: under 4)\n",
                driver);
    std::printf("    the driver's own code                        %6.2f\n", driver - ports);
    std::printf("    virtual port and flag calls                  %6.2f\n", ports - bracketed);
    std::printf("    the bracket, once a byte (flag, state lock)  %6.2f\n", bracketOnly);
    std::printf("    machine inside it (ownership test, line)     %6.2f\n",
                bracketed - bracketOnly - decoding);
    std::printf("    card: port decoding and registers            %6.2f\n", decoding);
    std::printf("  an access outside any bracket (locks each)     %6.2f\n", unbracketed);
    std::printf("  driver dramPoke beside a render thread         %6.2f\n", contended);
    std::printf("  one std::mutex lock and unlock, per byte       %6.2f\n", lockOnly);
    std::printf("  one std::mutex try_lock and unlock, per byte   %6.2f\n", tryLockOnly);
}

std::string largestModule(const fs::path& directory, const char* ending) {
    std::string largest;
    std::uintmax_t largestBytes = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        if (entry.path().extension() != ending) continue;
        const std::uintmax_t bytes = entry.file_size(error);
        if (!error && bytes > largestBytes) {
            largestBytes = bytes;
            largest = entry.path().string();
        }
    }
    return largest;
}

} // namespace

// "load_upload [DIRECTORY [XM-DIRECTORY]]": the corpus directories to take the largest MOD and
// XM from.
int main(int argc, char** argv) {
    const fs::path corpus = argc > 1 ? argv[1] : GF1PLAY_CORPUS;
    const fs::path xmCorpus = argc > 2 ? argv[2] : GF1PLAY_XM_CORPUS;
    const fs::path built =
        fs::temp_directory_path() / ("gf1play-load-upload-" + std::to_string(getpid()) + ".mod");
    {
        const std::vector<uint8_t> bytes = buildModule(500 * 1024);
        std::ofstream out(built, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "load_upload: cannot write %s\n", built.c_str());
            return 1;
        }
    }
    std::printf(
        "load + prepareSong, thread CPU time, best of %d (the goal for 500 KB: under 10 ms)\n",
        ROUNDS);
    std::printf("%-56s %7s %9s %12s %9s %10s\n", "module", "bytes", "load ms", "prepare ms",
                "total ms", "ns/access");
    report("500 KB module (31 samples, built here)", built.string());
    fs::remove(built);
    // "bytes" is what went to the card: for the XM, its samples as the card holds them.
    for (const auto& [directory, ending] :
         {std::pair{corpus, ".mod"}, std::pair{xmCorpus, ".xm"}}) {
        const std::string largest = largestModule(directory, ending);
        if (largest.empty())
            std::printf("no %s files in %s\n", ending, directory.c_str());
        else
            report(fs::path(largest).filename().c_str(), largest);
    }
    breakdown();
    return 0;
}
