// The level pass over the corpus, every format: per file, the master volume the default render
// starts at, its clipped samples and peak, the same with --rate 44100 (the conversion may ring
// past what the card gave), at --volume 255, and what the default costs against --volume 255.
// Exits 1 when a default render clips or a song turned down peaks more than 1.5 dB below full
// scale.
#include "device/gus/GusDevice.h"
#include "emu/CardConfig.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/LevelPass.h"
#include "player/RenderSong.h"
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
    bool ok = false;
    gf1::OutputLevel level;
    int volume = 0;
    double ms = 0;
};

// A fresh load for each render: an upload rewrites the samples' loops as card addresses.
Rendered render(const std::string& file, int volume, int rateHz, const std::string& out) {
    std::unique_ptr<gf1::Song> song = gf1::createSong(file);
    if (!song || song->load() != gf1::SND_OK) return {};
    gf1::Machine machine(gf1::CardConfig{}, gf1::MachineThreads::One);
    gf1::HostedPlatform hosted(machine);
    gf1::GusDevice device(hosted.platform());
    Rendered result;
    gf1::RenderOptions options;
    options.outPath = out;
    options.volume = volume;
    options.rateHz = rateHz;
    options.level = &result.level;
    Clock::time_point start = Clock::now();
    result.ok = gf1::renderSong(device, machine, *song, options) == 0;
    result.ms = msSince(start);
    result.volume = song->getMasterVolume();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> folders(argv + 1, argv + argc);
    if (folders.empty())
        for (const char* folder : {"corpus", "s3m", "xm"})
            folders.push_back(std::string(GF1PLAY_TEST_DATA) + "/" + folder);
    std::vector<std::string> files;
    for (const std::string& folder : folders)
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && gf1::formatOf(entry.path().string()) != nullptr)
                files.push_back(entry.path().string());
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return fs::path(a).filename() < fs::path(b).filename();
    });
    const std::string out =
        (fs::temp_directory_path() / ("level_bench_" + std::to_string(::getpid()) + ".wav"))
            .string();
    // The renders' own lines would interleave with the table.
    std::fflush(stderr);
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);

    std::printf("%-40s %4s | %7s %9s | %7s %9s | %8s %9s | %8s %8s %6s\n", "file", "mvol",
                "clipped", "peak dBFS", "clip@44k", "peak@44k", "clip@255", "peak@255", "default",
                "at 255", "ratio");
    int clipping = 0, low = 0, played = 0;
    double defaultTotal = 0, fullTotal = 0;
    for (const std::string& file : files) {
        Rendered atDefault = render(file, -1, 0, out);
        if (!atDefault.ok) {
            std::printf("%-40s does not play\n", fs::path(file).filename().string().c_str());
            continue;
        }
        ++played;
        Rendered converted = render(file, -1, 44100, out);
        Rendered atFull = render(file, 255, 0, out);
        defaultTotal += atDefault.ms;
        fullTotal += atFull.ms;
        if (atDefault.level.clipped > 0 || converted.level.clipped > 0) ++clipping;
        if (atDefault.volume < 255 && atDefault.level.peakDbfs() < gf1::LEVEL_FLOOR_DBFS) ++low;
        std::printf(
            "%-40s %4d | %7llu %9.2f | %8llu %9.2f | %8llu %9.2f | %8.1f %8.1f %6.2f\n",
            fs::path(file).filename().string().c_str(), atDefault.volume,
            static_cast<unsigned long long>(atDefault.level.clipped), atDefault.level.peakDbfs(),
            static_cast<unsigned long long>(converted.level.clipped), converted.level.peakDbfs(),
            static_cast<unsigned long long>(atFull.level.clipped), atFull.level.peakDbfs(),
            atDefault.ms, atFull.ms, atDefault.ms / atFull.ms);
    }
    std::printf("\n%d files played: %d clip at the default level, %d turned down yet more than "
                "1.5 dB below full scale; the default took %.0f ms against %.0f ms at 255 "
                "(%.2f)\n",
                played, clipping, low, defaultTotal, fullTotal, defaultTotal / fullTotal);
    fs::remove(out);
    (void)quiet;
    return clipping == 0 && low == 0 ? 0 : 1;
}
