// The command-line entry: gf1play FILE... plays modules; options inspect or render them.
#include "platform/StopSignals.h"
#include "player/CommandLine.h"
#include "player/ErrorReport.h"
#include "player/ExitStatus.h"
#include "player/LoadReport.h"
#include "player/PlayFiles.h"
#include "player/RowListing.h"
#include "player/ShownName.h"
#include "player/SongInfo.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

int inspect(const gf1::Options& options) {
    int status = 0;
    bool first = true;
    gf1::FileLoader loader;
    for (const std::string& file : options.files) {
        gf1::LoadedSong loaded = loader.load(file);
        if (!loaded.song) {
            status = gf1::EXIT_FAILED;
            continue;
        }
        if (!first) std::fputc('\n', stdout);
        first = false;
        // The name as the terminal may show it: its control characters written out.
        const std::string shown = gf1::shownName(file);
        if (options.info) gf1::printSongInfo(*loaded.song, shown, options.card.memoryKb, stdout);
        if (options.rows) {
            if (!options.info) std::fprintf(stdout, "file: %s\n", shown.c_str());
            gf1::printRowListing(*loaded.song, options.ticks, stdout);
        }
    }
    return status;
}

int play(const gf1::Options& options) {
    gf1::PlayRequest request;
    request.files = options.files;
    request.card = options.card;
    request.card.fitted = !options.noCard;
    request.voices = options.voices;
    request.tracePorts = options.tracePorts;
    request.render = options.render;
    request.render.volume = options.volume;
    request.render.loop = options.loop;
    request.flac = options.flac;
    request.live.extraVoices = options.render.extraVoices;
    request.live.volume = options.volume;
    request.live.seconds = options.render.seconds;
    request.live.loop = options.loop;
    gf1::FileLoader loader;
    return gf1::playFiles(request, [&](const std::string& file) { return loader.load(file).song; });
}

} // namespace

int main(int argc, char** argv) {
    // A file grown past the process's size limit fails its write (EFBIG) and is reported as a
    // full disk is, rather than the process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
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
        const gf1::Options& options = command.options;
        if (options.info || options.rows) return inspect(options);
        const int status = play(options);
        gf1::endByStopSignal();
        return status;
    } catch (const std::bad_alloc&) {
        // The library itself never throws; this is the standard library's own containers.
        gf1::printError(gf1::SND_ERR_NO_MEMORY);
        return gf1::EXIT_FAILED;
    }
}
