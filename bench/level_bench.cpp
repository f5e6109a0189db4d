// The level pass over the corpus: per file, the clipped samples and the peak of a render at the
// default (the pass's master volume) and at --volume 255, and what the pass costs against the
// render it comes before.
#include "device/gus/GusDevice.h"
#include "emu/CardConfig.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/LevelPass.h"
#include "player/RenderSong.h"
#include "sequencer/RowTrace.h"
#include "song/SongFormat.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Rendered {
    gf1::OutputLevel level;
    double ms = 0;
};

// A fresh load for each render: an upload rewrites the samples' loops as card addresses.
Rendered render(const std::string& file, int volume, const std::string& out) {
    std::unique_ptr<gf1::Song> song = gf1::createSong(file);
    if (!song || song->load() != gf1::SND_OK) return {};
    gf1::Machine machine(gf1::CardConfig{}, gf1::MachineThreads::One);
    gf1::HostedPlatform hosted(machine);
    gf1::GusDevice device(hosted.platform());
    Rendered result;
    gf1::RenderOptions options;
    options.outPath = out;
    options.volume = volume;
    options.level = &result.level;
    Clock::time_point start = Clock::now();
    gf1::renderSong(device, machine, *song, options);
    result.ms = msSince(start);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const std::string corpus = argc > 1 ? argv[1] : GF1PLAY_CORPUS;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(corpus))
        if (gf1::formatForName(entry.path().string()) != nullptr)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    const std::string out =
        (fs::temp_directory_path() / ("level_bench_" + std::to_string(::getpid()) + ".wav"))
            .string();
    // The render's own level line would interleave with the table.
    std::fflush(stderr);
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);

    std::printf("%-40s %8s %4s | %8s %9s | %8s %9s | %8s %8s %6s\n", "file", "seconds", "mvol",
                "clipped", "peak dBFS", "clip@255", "peak@255", "pass ms", "render", "ratio");
    int clippingFiles = 0, outside = 0;
    double passTotal = 0, renderTotal = 0;
    for (const std::string& file : files) {
        std::unique_ptr<gf1::Song> song = gf1::createSong(file);
        if (!song || song->load() != gf1::SND_OK) continue;
        const double seconds = std::min(gf1::findSongEnd(*song).seconds, 1800.0);
        Clock::time_point start = Clock::now();
        std::optional<gf1::LevelFinding> level =
            gf1::findLevel(*song, gf1::CardConfig{}, 0, seconds);
        const double passMs = msSince(start);
        const int volume = level ? level->masterVolume : 255;
        Rendered atDefault = render(file, volume, out);
        Rendered atFull = render(file, 255, out);
        passTotal += passMs;
        renderTotal += atDefault.ms;
        if (atDefault.level.clipped > 0) ++clippingFiles;
        if (volume < 255 && atDefault.level.peakDbfs() < -1.5) ++outside;
        std::printf("%-40s %8.1f %4d | %8llu %9.2f | %8llu %9.2f | %8.1f %8.1f %6.2f\n",
                    fs::path(file).filename().string().c_str(), seconds, volume,
                    static_cast<unsigned long long>(atDefault.level.clipped),
                    atDefault.level.peakDbfs(),
                    static_cast<unsigned long long>(atFull.level.clipped), atFull.level.peakDbfs(),
                    passMs, atDefault.ms, passMs / atDefault.ms);
    }
    std::printf("\n%zu files: %d clip at the default, %d turned down yet more than 1.5 dB below "
                "full scale; pass %.0f ms against render %.0f ms in all (%.2f)\n",
                files.size(), clippingFiles, outside, passTotal, renderTotal,
                passTotal / renderTotal);
    fs::remove(out);
    (void)quiet;
    return 0;
}
