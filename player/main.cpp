// The command-line entry: gf1play FILE... plays modules; options inspect or render them.
#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/StopSignals.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/CardSetup.h"
#include "player/CommandLine.h"
#include "player/DeviceCreation.h"
#include "player/ErrorReport.h"
#include "player/LivePlay.h"
#include "player/LoadReport.h"
#include "player/PortTraceFile.h"
#include "player/PrepareFailure.h"
#include "player/RenderSong.h"
#include "player/RowListing.h"
#include "player/SongInfo.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr int EXIT_FAILURE_REPORTED = 1;

int inspect(const gf1::Options& options) {
    int status = 0;
    bool first = true;
    for (const std::string& file : options.files) {
        gf1::LoadedSong loaded = gf1::loadSong(file);
        if (!loaded.song) {
            status = EXIT_FAILURE_REPORTED;
            continue;
        }
        if (!first) std::fputc('\n', stdout);
        first = false;
        if (options.info) gf1::printSongInfo(*loaded.song, loaded.kind, file, stdout);
        if (options.rows) {
            if (!options.info) std::fprintf(stdout, "file: %s\n", file.c_str());
            gf1::printRowListing(*loaded.song, options.ticks, stdout);
        }
    }
    return status;
}

// The extra voices that give the card `voices` active voices for this song; none when the song
// has more channels than that (after printing why).
std::optional<int> extraVoicesFor(const gf1::Options& options, const gf1::Song& song,
                                  const std::string& file) {
    int extra = options.render.extraVoices;
    if (options.voices == 0) return extra;
    if (song.channelCount + extra > options.voices) {
        gf1::printError(gf1::SND_ERR_TOO_MANY_VOICES);
        gf1::printCause(file, "the song has " + std::to_string(song.channelCount) +
                                  " channels and " + std::to_string(extra) +
                                  " extra voices were asked for, more than --voices " +
                                  std::to_string(options.voices));
        return std::nullopt;
    }
    // The driver runs channels plus extra voices; the rest make up the count the owner chose.
    return options.voices - int(song.channelCount);
}

int playOne(const gf1::Options& options, const std::string& file) {
    gf1::Machine machine(gf1::machineConfigFor(options.card));
    gf1::ProcessEnvironment environment;
    gf1::HostedPlatform hosted(machine, environment);
    std::unique_ptr<gf1::PortTraceFile> trace;
    if (!options.tracePorts.empty()) {
        trace = std::make_unique<gf1::PortTraceFile>(hosted.ports(), hosted.interrupts(), machine);
        std::string error;
        if (!trace->open(options.tracePorts, error)) {
            gf1::printCause(options.tracePorts, error);
            return EXIT_FAILURE_REPORTED;
        }
    }
    gf1::Platform platform{trace ? trace->ports() : hosted.ports(), hosted.interrupts(),
                           hosted.vectors(), environment};
    // The device comes first and goes last, on every path.
    std::unique_ptr<gf1::GusDevice> device = gf1::createDevice(platform);
    if (!device) return EXIT_FAILURE_REPORTED;
    int status = EXIT_FAILURE_REPORTED;
    if (gf1::LoadedSong loaded = gf1::loadSong(file); loaded.song) {
        gf1::Song& song = *loaded.song;
        gf1::setPrepareContext({file, options.card.memoryKb});
        if (std::optional<int> extra = extraVoicesFor(options, song, file)) {
            if (!options.render.outPath.empty()) {
                gf1::RenderOptions render = options.render;
                render.extraVoices = *extra;
                render.progress = ::isatty(2);
                status = gf1::renderSong(*device, machine, song, render);
            } else {
                status = gf1::playLive(*device, machine, song, file, *extra);
            }
        }
    }
    device.reset();
    return status;
}

int play(gf1::Options& options) {
    options.card.fitted = !options.noCard;
    gf1::announceCard(options.card);
    int status = 0;
    for (const std::string& file : options.files) {
        status = std::max(status, playOne(options, file));
        if (gf1::stopRequested()) break; // a signal ends the whole run, not one song
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    try {
        gf1::CommandLine command = gf1::parseCommandLine(argc, argv);
        switch (command.action) {
        case gf1::CommandLine::Action::Help:
        case gf1::CommandLine::Action::Version:
            std::fputs(command.text.c_str(), stdout);
            return command.status;
        case gf1::CommandLine::Action::Usage:
            std::fputs(command.text.c_str(), stderr);
            return gf1::EXIT_USAGE;
        case gf1::CommandLine::Action::Run: break;
        }
        gf1::Options& options = command.options;
        if (options.info || options.rows) return inspect(options);
        return play(options);
    } catch (const std::bad_alloc&) {
        // The library itself never throws; this is the standard library's own containers.
        gf1::printError(gf1::SND_ERR_NO_MEMORY);
        return EXIT_FAILURE_REPORTED;
    }
}
