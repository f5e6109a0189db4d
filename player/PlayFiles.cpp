// One machine and one device per file, as a run of one file has: the device comes first and
// goes last, and each file's song is loaded afresh (an upload rewrites its samples' loops).
#include "player/PlayFiles.h"

#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/StopSignals.h"
#include "platform/hosted/HostedPlatform.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace gf1 {

namespace {

namespace fs = std::filesystem;

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

bool isFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && path != RENDER_TO_STDOUT && fs::is_directory(path, error);
}

struct FileRun {
    int status = EXIT_FAILED;
    PlaybackEnd end = PlaybackEnd::SongEnded;
};

FileRun runFile(const PlayRequest& request, const std::string& file, const SongLoader& load) {
    announceCard(request.card);
    Machine machine(machineConfigFor(request.card));
    ProcessEnvironment environment;
    HostedPlatform hosted(machine, environment);
    auto device = std::make_unique<GusDevice>(hosted.platform());
    FileRun run;
    if (std::unique_ptr<Song> song = load(file)) {
        if (!request.render.outPath.empty()) {
            RenderOptions render = request.render;
            render.outPath = renderTarget(render.outPath, file, request.flac);
            render.progress = ::isatty(2);
            run.status = renderSong(*device, machine, *song, render);
        } else {
            LiveResult live = playLive(*device, machine, *song, file, request.live);
            run.status = live.status;
            run.end = live.end;
        }
    }
    device.reset();
    return run;
}

} // namespace

std::string renderTarget(const std::string& outPath, const std::string& file, bool flac) {
    if (!isFolder(outPath)) return outPath;
    return (fs::path(outPath) / fs::path(file).stem()).string() + (flac ? ".flac" : ".wav");
}

int playFiles(const PlayRequest& request, const SongLoader& load) {
    const std::string& out = request.render.outPath;
    if (request.files.size() > 1 && !out.empty() && !isFolder(out)) {
        std::fprintf(stderr,
                     "gf1play: --render %s: several files render into an existing folder, one "
                     "file each\nRun 'gf1play --help' for the options.\n",
                     out.c_str());
        return EXIT_USAGE;
    }
    bool anyFailed = false;
    size_t at = 0;
    while (at < request.files.size()) {
        FileRun run = runFile(request, request.files[at], load);
        if (run.status > EXIT_FAILED) return run.status; // a render stopped by a signal
        if (run.status != 0) anyFailed = true;
        // Quit: Esc, q or a signal, or live play that could not go on (its output failed).
        if (stopRequested() || run.end == PlaybackEnd::Quit) break;
        if (run.end == PlaybackEnd::Previous)
            at = at > 0 ? at - 1 : 0;
        else
            ++at;
    }
    return anyFailed ? EXIT_FAILED : 0;
}

} // namespace gf1
