// One machine and one device per file, as a run of one file has: the device comes first and
// goes last, and each file's song is loaded afresh (an upload rewrites its samples' loops).
#include "player/PlayFiles.h"

#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/StopSignals.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/DeviceCreation.h"
#include "player/ErrorReport.h"
#include "player/ExitStatus.h"
#include "player/PortTraceFile.h"
#include "player/PrepareFailure.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

namespace gf1 {

namespace {

namespace fs = std::filesystem;

bool isFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && path != RENDER_TO_STDOUT && fs::is_directory(path, error);
}

struct FileRun {
    int status = EXIT_FAILED;
    PlaybackEnd end = PlaybackEnd::SongEnded;
};

// `traceStarted`: the trace file was begun by an earlier file of the run, so this one adds to it.
FileRun runFile(const PlayRequest& request, const std::string& file, const SongLoader& load,
                bool& traceStarted) {
    // A render runs the card on this thread alone; live, the audio thread shares it.
    Machine machine(request.card,
                    request.render.outPath.empty() ? MachineThreads::Shared : MachineThreads::One);
    // ULTRASND: the process's if it has one, else the line the fitted card's setup wrote.
    HostedPlatform hosted(machine);
    FileRun run;
    std::unique_ptr<PortTraceFile> trace;
    if (!request.tracePorts.empty()) {
        trace = std::make_unique<PortTraceFile>(hosted.ports(), hosted.interrupts(), machine);
        std::string error;
        if (!trace->open(request.tracePorts, traceStarted, error)) {
            printCause(request.tracePorts, error);
            run.end = PlaybackEnd::Quit; // no later file could write its trace either
            return run;
        }
        traceStarted = true;
    }
    Platform platform{trace ? trace->ports() : hosted.ports(), hosted.interrupts(),
                      hosted.vectors(), hosted.platform().environment};
    // The device comes first and goes last, on every path.
    std::unique_ptr<GusDevice> device = createDevice(platform);
    if (!device) return run;
    if (std::unique_ptr<Song> song = load(file)) {
        setPrepareContext({file, int(request.card.memoryKb)});
        std::optional<int> extra = extraVoicesFor(request.voices, request.render.extraVoices,
                                                  int(song->channelCount), file);
        if (!extra) {
            // The song is refused before the card sees it; the next file goes on.
        } else if (!request.render.outPath.empty()) {
            RenderOptions render = request.render;
            render.outPath = renderTarget(render.outPath, file, request.flac);
            render.extraVoices = *extra;
            render.progress = ::isatty(2);
            run.status = renderSong(*device, machine, *song, render);
        } else {
            LiveOptions live = request.live;
            live.extraVoices = *extra;
            LiveResult result = playLive(*device, machine, *song, file, live);
            run.status = result.status;
            run.end = result.end;
        }
    }
    device.reset();
    return run;
}

} // namespace

std::optional<int> extraVoicesFor(int voices, int extra, int channels, const std::string& file) {
    if (voices == 0) return extra;
    if (channels + extra > voices) {
        printError(SND_ERR_TOO_MANY_VOICES);
        printCause(file, "the song has " + std::to_string(channels) + " channels and " +
                             std::to_string(extra) +
                             " extra voices were asked for, more than --voices " +
                             std::to_string(voices));
        return std::nullopt;
    }
    // The driver runs channels plus extra voices; the rest make up the count the owner chose.
    return voices - channels;
}

std::string renderTarget(const std::string& outPath, const std::string& file, bool flac) {
    if (!isFolder(outPath)) return outPath;
    return (fs::path(outPath) / fs::path(file).stem()).string() + (flac ? ".flac" : ".wav");
}

int playFiles(const PlayRequest& request, const SongLoader& load) {
    const std::string& out = request.render.outPath;
    // Two modules of one name (from two folders, or x.mod beside x.dsm) would write one file,
    // the second over the first: refused before anything is written.
    if (isFolder(out)) {
        struct Writer {
            std::string file, source; // as named, and the file it is
        };
        std::map<std::string, Writer> writers; // by the file each render writes
        for (const std::string& file : request.files) {
            std::error_code error;
            fs::path same = fs::weakly_canonical(file, error);
            Writer writer{file, error ? file : same.string()};
            auto [at, added] = writers.emplace(renderTarget(out, file, request.flac), writer);
            if (added || at->second.source == writer.source) continue; // one file named twice
            std::fputs(usageErrorText("--render " + out + ": " + at->second.file + " and " + file +
                                      " would both write " + at->first +
                                      "; render them into different folders")
                           .c_str(),
                       stderr);
            return EXIT_USAGE;
        }
    }
    bool anyFailed = false;
    bool traceStarted = false;
    size_t at = 0;
    while (at < request.files.size()) {
        FileRun run = runFile(request, request.files[at], load, traceStarted);
        if (run.status != 0) anyFailed = true;
        if (stopSignal() != 0) return exitStatusFor(stopSignal());
        // Quit: Esc, q or a signal, or live play that could not go on (its output failed).
        if (run.end == PlaybackEnd::Quit) break;
        if (run.end == PlaybackEnd::Previous)
            at = at > 0 ? at - 1 : 0;
        else
            ++at;
    }
    return anyFailed ? EXIT_FAILED : 0;
}

} // namespace gf1
