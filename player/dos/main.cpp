// The DOS program: GF1PLAY FILE [--seconds N] [--volume N] plays a module on the UltraSound in
// the PC, in 32-bit protected mode behind the program's own loader.
#include "device/gus/GusDevice.h"
#include "platform/dos/DosCalls.h"
#include "platform/dos/DosExit.h"
#include "platform/dos/DosHeap.h"
#include "platform/dos/DosPlatform.h"
#include "platform/dos/LoaderRecord.h"
#include "player/CardFitText.h"
#include "player/ErrorReport.h"
#include "player/ExitStatus.h"
#include "player/PlaybackControl.h"
#include "song/SongFormat.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t TICKS_PER_DAY = 0x1800B0; // the BIOS counter's wrap at midnight

struct Options {
    char file[128] = {};
    uint32_t seconds1000 = 0; // --seconds in milliseconds, 0 for no limit
    bool memory = false;      // --memory: the heap's figures
    int volume = -1;          // --volume: the starting master volume, else the song's own
};

// The command tail in the PSP: a length byte at 80h, the text from 81h.
bool parseCommandLine(Options& options) {
    const uint16_t psp = gf1::dos::programSegment();
    const size_t length = gf1::dos::peek8(psp, 0x80) & 0x7F;
    char tail[128];
    for (size_t i = 0; i < length; ++i)
        tail[i] = char(gf1::dos::peek8(psp, uint16_t(0x81 + i)));
    tail[length] = 0;
    char* words[8];
    int count = 0;
    for (char* at = tail; *at != 0 && count < 8;) {
        while (*at == ' ' || *at == '\t' || *at == '\r')
            *at++ = 0;
        if (*at == 0) break;
        words[count++] = at;
        while (*at != 0 && *at != ' ' && *at != '\t' && *at != '\r')
            ++at;
    }
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(words[i], "--memory") == 0) {
            options.memory = true;
        } else if (std::strcmp(words[i], "--volume") == 0 && i + 1 < count) {
            const char* at = words[++i];
            int volume = 0;
            for (; *at >= '0' && *at <= '9' && volume <= 255; ++at)
                volume = volume * 10 + (*at - '0');
            if (at == words[i] || *at != 0 || volume > 255) return false;
            options.volume = volume;
        } else if (std::strcmp(words[i], "--seconds") == 0 && i + 1 < count) {
            uint32_t whole = 0, fraction = 0, scale = 1000;
            const char* at = words[++i];
            if (*at < '0' || *at > '9') return false;
            while (*at >= '0' && *at <= '9' && whole < 86400)
                whole = whole * 10 + uint32_t(*at++ - '0');
            if (*at == '.')
                for (++at; *at >= '0' && *at <= '9'; ++at)
                    if (scale > 1) fraction += uint32_t(*at - '0') * (scale /= 10);
            if (*at != 0 || whole >= 86400) return false;
            options.seconds1000 = whole * 1000 + fraction;
            if (options.seconds1000 == 0) return false;
        } else if (words[i][0] != '-' && options.file[0] == 0 && std::strlen(words[i]) < 128) {
            std::strcpy(options.file, words[i]);
        } else {
            return false;
        }
    }
    return options.file[0] != 0 || options.memory;
}

gf1::GusDevice* openDevice = nullptr;

// On every way out the device goes, and with it the card's interrupt and output.
void shutDownCard() {
    gf1::GusDevice* device = openDevice;
    openDevice = nullptr;
    delete device;
}

// The heap's figures as before, then the way into protected mode the loader took.
void printMemory() {
    const gf1::dos::HeapFigures figures = gf1::dos::heapFigures();
    std::printf("conventional %u KB, XMS %u KB, free %u KB\n", figures.conventionalBytes / 1024,
                figures.blockBytes / 1024, figures.freeBytes / 1024);
    switch (pmRecord->kind) {
    case gf1::dos::LoaderKind::raw: std::printf("protected mode: own switch, XMS memory\n"); break;
    case gf1::dos::LoaderKind::vcpi: std::printf("protected mode: VCPI, XMS memory\n"); break;
    case gf1::dos::LoaderKind::dpmi:
        std::printf("protected mode: DPMI, the host's memory\n");
        break;
    }
}

int run(const Options& options) {
    gf1::dos::DosPorts ports;
    gf1::dos::DosInterruptFlag interrupts;
    gf1::dos::DosEnvironment environment;
    gf1::dos::DosVectors& vectors = gf1::dos::programVectors();
    gf1::Platform platform{ports, interrupts, vectors, environment};

    openDevice = new (std::nothrow) gf1::GusDevice(platform);
    if (openDevice == nullptr) {
        gf1::printError(gf1::SND_ERR_NO_MEMORY);
        return gf1::EXIT_FAILED;
    }
    // The format by the name's ending, then by the content, as the hosted program chooses it.
    std::unique_ptr<gf1::Song> song = gf1::createSong(options.file);
    if (song == nullptr) {
        // Standard output stays silent for a file of no known kind, as on the hosted program.
        std::string missing;
        for (const gf1::SongFormat& known : gf1::songFormats())
            missing += (missing.empty() ? "" : ", ") + std::string(known.missing);
        std::fprintf(stderr, "gf1play: %s: not a module of a known format (%s)\n", options.file,
                     missing.c_str());
        return gf1::EXIT_FAILED;
    }
    int status = gf1::EXIT_FAILED;
    if (gf1::SoundError result = song->load(); result != gf1::SND_OK) {
        gf1::printError(result);
    } else {
        if (options.volume >= 0) song->setMasterVolume(options.volume);
        gf1::dos::DosConsole console;
        uint32_t startTicks = 0;
        // The BIOS clock times --seconds: on a real card the song's time is the PC's time.
        const uint32_t limitTicks =
            uint32_t((uint64_t(options.seconds1000) * 1193182 + 65535999) / 65536000);
        gf1::PlaybackHooks hooks;
        // One file, and no song clock: the time of the song is the card's timer alone.
        hooks.timeAndFileKeys = false;
        hooks.prepared = [&] {
            // Said once, before the song starts, as the hosted program says it.
            char note[160];
            if (gf1::describeHeldForms(*song, openDevice->heap.bytes / 1024, note, sizeof note))
                std::fprintf(stderr, "gf1play: %s: %s\n", options.file, note);
            // From the edge of a tick, so that the limit holds to one pass of the key loop.
            const uint32_t before = gf1::dos::biosTicks();
            while (options.seconds1000 != 0 && gf1::dos::biosTicks() == before) {
            }
            startTicks = gf1::dos::biosTicks();
            return true;
        };
        hooks.keepRunning = [&] {
            if (gf1::dos::breakRequested()) return false;
            if (options.seconds1000 == 0) return true;
            const uint32_t elapsed =
                (gf1::dos::biosTicks() + TICKS_PER_DAY - startTicks) % TICKS_PER_DAY;
            return elapsed < limitTicks;
        };
        if (gf1::runPlayback(*openDevice, *song, console, 0, hooks) == gf1::SND_OK) {
            console.write("\n");
            status = 0;
        }
    }
    return status;
}

} // namespace

extern "C" int dosMain() {
    gf1::dos::initHeap();
    gf1::dos::setExitHook(&shutDownCard);
    Options options;
    if (!parseCommandLine(options)) {
        std::printf(
            "gf1play: plays a MOD, DSM, S3M, XM, IT or 15-sample MOD module\n"
            "on a Gravis UltraSound.\n"
            "usage: GF1PLAY FILE [--seconds N] [--volume N] | GF1PLAY --memory\n"
            "The card is found through ULTRASND (e.g. SET ULTRASND=240,3,3,5,5).\n"
            "--volume N: the master volume to start at, 0..255 (default: the song's own).\n");
        gf1::dos::finish(gf1::EXIT_USAGE);
    }
    if (options.memory && options.file[0] == 0) {
        printMemory();
        gf1::dos::finish(0);
    }
    gf1::dos::finish(uint32_t(run(options)));
}
