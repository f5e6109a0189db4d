// The command-line entry: gf1play FILE plays a module; options inspect or render it.
#include "player/ErrorReport.h"
#include "player/RowListing.h"
#include "player/SongInfo.h"
#include "player/SongKind.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

namespace {

constexpr int EXIT_LIBRARY_FAILURE = 1;
constexpr int EXIT_USAGE = 2;

struct Options {
    std::string file;
    bool info = false;
    bool rows = false;
    int64_t ticks = 0; // 0: up to an hour of song time
};

int loadOnly(const Options& options) {
    std::unique_ptr<gf1::Song> song = gf1::createSong(options.file);
    if (!song) {
        // Standard output stays silent for a name of no known kind; the reason goes to stderr.
        std::fprintf(stderr, "gf1play: %s: the name does not end in mod or dsm\n",
                     options.file.c_str());
        return EXIT_LIBRARY_FAILURE;
    }
    if (gf1::SoundError result = song->load(); result != gf1::SND_OK) {
        gf1::printError(result);
        return EXIT_LIBRARY_FAILURE;
    }
    if (options.info)
        gf1::printSongInfo(*song, gf1::songKindFor(options.file), options.file, stdout);
    if (options.rows) gf1::printRowListing(*song, options.ticks, stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"gf1play: plays MOD and DSM modules through a Gravis UltraSound driver",
                 "gf1play"};
    app.set_version_flag("--version", "gf1play " GF1PLAY_VERSION);
    Options options;
    app.add_option("file", options.file, "the module to play (its name ends in mod or dsm)");
    app.add_flag("--info", options.info, "print a summary of the module instead of playing it");
    app.add_flag("--rows", options.rows,
                 "print the rows the sequencer reads (TICK POSITION PATTERN ROW SPEED TEMPO) up "
                 "to the song's end, then 'end TICK SECONDS'");
    app.add_option("--ticks", options.ticks, "with --rows: stop after this many ticks")
        ->check(CLI::PositiveNumber);

    if (argc == 1) {
        std::fputs(app.help().c_str(), stdout);
        return EXIT_USAGE;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::puts("gf1play " GF1PLAY_VERSION);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "gf1play: %s\nRun 'gf1play --help' for the options.\n", e.what());
        return EXIT_USAGE;
    }
    if (options.file.empty()) {
        std::fprintf(stderr, "gf1play: no module named\nRun 'gf1play --help' for the options.\n");
        return EXIT_USAGE;
    }
    return loadOnly(options);
}
