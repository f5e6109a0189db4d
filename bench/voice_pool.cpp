// The voice pool of songs whose notes outlive their channels (IT), file by file: each song
// played to its end through the device on the software card, then the pool's size and the
// card's rate, the most voices that sounded at once, the notes that took a background note's
// voice, and the notes that found every voice held by a channel's own note and waited.
//   voice_pool FILE...
#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/hosted/HostedPlatform.h"
#include "sequencer/RowTrace.h"
#include "sequencer/it/ItPlayback.h"
#include "song/SongFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: voice_pool FILE...\n");
        return 2;
    }
    std::printf("%-40s %8s %5s %6s %8s %5s %7s %9s %6s\n", "file", "channels", "pool", "rate",
                "seconds", "peak", "steals", "loudest", "waits");
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        std::unique_ptr<gf1::Song> song = gf1::createSong(path);
        if (!song || song->load() != gf1::SND_OK) {
            std::fprintf(stderr, "voice_pool: %s does not load\n", path.c_str());
            status = 1;
            continue;
        }
        const double seconds = gf1::findSongEnd(*song).seconds;
        gf1::Machine machine;
        gf1::HostedPlatform hosted(machine);
        gf1::GusDevice device(hosted.platform());
        if (device.prepareSong(*song, 0) != gf1::SND_OK) {
            std::fprintf(stderr, "voice_pool: %s does not fit the card\n", path.c_str());
            status = 1;
            continue;
        }
        device.startSong(*song);
        const uint64_t frames = uint64_t(std::llround(seconds * machine.frameRateHz()));
        std::vector<int16_t> block(2 * 4096);
        for (uint64_t done = 0; done < frames; done += 4096)
            machine.render(block.data(), size_t(std::min<uint64_t>(4096, frames - done)));
        device.stopSong(*song);
        const gf1::it::State& pool = gf1::it::state;
        std::printf("%-40s %8d %5d %6.0f %8.2f %5d %7u %9d %6u\n",
                    std::filesystem::path(path).filename().string().c_str(), song->channelCount,
                    pool.voices, machine.frameRateHz(), seconds, pool.peakVoices, pool.steals,
                    pool.loudestSteal, pool.waits);
        device.freeSong(*song);
    }
    return status;
}
