// One machine and one device per file, as a run of one file has: the device comes first and
// goes last, and each file's song is loaded afresh (an upload rewrites its samples' loops).
// The terminal is one for the run, so that keys pressed between two files are kept.
#include "player/PlayFiles.h"

#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/StopSignals.h"
#include "platform/TerminalConsole.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/DeviceCreation.h"
#include "player/ErrorReport.h"
#include "player/ExitStatus.h"
#include "player/PortTraceFile.h"
#include "player/PrepareFailure.h"
#include "sequencer/VoiceTable.h"

#include <unistd.h>

#include <algorithm>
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

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// What the files of one run share as it goes from one to the next.
struct RunState {
    bool traceStarted = false; // the trace file was begun by an earlier file, so later ones add
    std::unique_ptr<TerminalConsole> console; // live play's, for the whole run
    int volumeOffset = 0;                     // + and - so far, carried to the next file
    bool hintShown = false;
    bool outputFailed = false; // a render's file could not be written: the disk is full, or gone
};

struct FileRun {
    int status = EXIT_FAILED;
    PlaybackEnd end = PlaybackEnd::SongEnded;
};

FileRun runFile(const PlayRequest& request, size_t index, const SongLoader& load, RunState& state) {
    const std::string& file = request.files[index];
    // A render runs the card on this thread alone; live, the audio thread shares it.
    Machine machine(request.card,
                    request.render.outPath.empty() ? MachineThreads::Shared : MachineThreads::One);
    // ULTRASND: the process's if it has one, else the line the fitted card's setup wrote.
    HostedPlatform hosted(machine);
    FileRun run;
    std::unique_ptr<PortTraceFile> trace;
    if (!request.tracePorts.empty())
        trace = std::make_unique<PortTraceFile>(hosted.ports(), hosted.interrupts(), machine);
    Platform platform{trace ? trace->ports() : hosted.ports(), hosted.interrupts(),
                      hosted.vectors(), hosted.platform().environment};
    // The device comes first and goes last, on every path.
    std::unique_ptr<GusDevice> device = createDevice(platform);
    if (!device) return run;
    if (std::unique_ptr<Song> song = load(file)) {
        // The trace file is opened once there is a song to trace, never before.
        if (trace) {
            std::string error;
            if (!trace->open(request.tracePorts, state.traceStarted, error)) {
                printCause(request.tracePorts, error);
                run.end = PlaybackEnd::Quit; // no later file could write its trace either
                return run;
            }
            state.traceStarted = true;
        }
        setPrepareContext({file, int(request.card.memoryKb)});
        // A song whose notes share a pool of voices takes what --voices leaves beside the
        // extra voices, up to what it asks for; the rest make up the count as for any song.
        int songVoices = int(song->channelCount), poolVoices = 0;
        if (request.voices != 0) {
            const int left = request.voices - request.render.extraVoices;
            if (const VoiceNeed need = voiceNeed(*song); need.pool && left >= 1) {
                songVoices = std::min(left, int(need.voices));
                poolVoices = songVoices;
                device->songVoiceLimit = poolVoices;
            }
        }
        std::optional<int> extra =
            extraVoicesFor(request.voices, request.render.extraVoices, songVoices, file);
        if (!extra) {
            // The song is refused before the card sees it; the next file goes on.
        } else if (!request.render.outPath.empty()) {
            RenderOptions render = request.render;
            render.outPath = renderTarget(render.outPath, file, request.flac);
            if (isFolder(request.render.outPath)) render.resultName = file;
            render.extraVoices = *extra;
            render.poolVoices = poolVoices;
            render.progress = ::isatty(2);
            render.outputFailed = &state.outputFailed;
            render.renderChecksLevel = !trace; // the trace then holds what the file holds
            run.status = renderSong(*device, machine, *song, render);
        } else {
            LiveOptions live = request.live;
            live.extraVoices = *extra;
            live.poolVoices = poolVoices;
            live.volumeOffset = state.volumeOffset;
            live.hintShown = &state.hintShown;
            if (request.files.size() > 1)
                live.listPlace =
                    std::to_string(index + 1) + "/" + std::to_string(request.files.size());
            LiveResult result = playLive(*device, machine, *song, file, live, *state.console);
            run.status = result.status;
            run.end = result.end;
            state.volumeOffset = result.volumeOffset;
        }
    }
    device.reset();
    return run;
}

// The first output of the run that is also one of its modules: what it would write over.
std::optional<std::string> outputOverInput(const PlayRequest& request) {
    std::vector<std::pair<std::string, std::string>> outputs; // option and path
    if (!request.tracePorts.empty()) outputs.emplace_back("--trace-ports", request.tracePorts);
    const std::string& out = request.render.outPath;
    if (!out.empty() && out != RENDER_TO_STDOUT)
        for (const std::string& file : request.files)
            outputs.emplace_back("--render", renderTarget(out, file, request.flac));
    for (const auto& [option, path] : outputs)
        for (const std::string& file : request.files)
            if (sameFile(path, file))
                return option + " " + path + ": " + file +
                       " is a module of this run; it would be written over";
    return std::nullopt;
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
    if (std::optional<std::string> over = outputOverInput(request)) {
        std::fputs(usageErrorText(*over).c_str(), stderr);
        return EXIT_USAGE;
    }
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
    // Standard output carries the WAV: nothing else may go there.
    if (out == RENDER_TO_STDOUT) printErrorsToStandardError();
    RunState state;
    if (out.empty()) {
        // Before the terminal goes raw: a signal from then on must reach a handler, so that the
        // console's destructor gives the terminal back.
        installStopSignals();
        state.console = std::make_unique<TerminalConsole>();
    }
    bool anyFailed = false;
    size_t at = 0;
    while (at < request.files.size()) {
        FileRun run = runFile(request, at, load, state);
        if (run.status != 0) anyFailed = true;
        if (stopSignal() != 0) return exitStatusFor(stopSignal());
        // Quit: Esc, q or a signal, or live play that could not go on (its output failed).
        if (run.end == PlaybackEnd::Quit) break;
        if (state.outputFailed) {
            if (const size_t left = request.files.size() - at - 1; left > 0)
                std::fprintf(stderr,
                             "gf1play: the render stopped there; %zu more %s not rendered\n", left,
                             left == 1 ? "file was" : "files were");
            break;
        }
        if (run.end == PlaybackEnd::Previous)
            at = at > 0 ? at - 1 : 0;
        else
            ++at;
    }
    return anyFailed ? EXIT_FAILED : 0;
}

} // namespace gf1
