// The command-line entry: gf1play FILE plays a module; options inspect or render it.
#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/CardSetup.h"
#include "player/ErrorReport.h"
#include "player/PlayFiles.h"
#include "player/RowListing.h"
#include "player/SongInfo.h"
#include "player/SongKind.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_FAILURE_REPORTED = 1;
constexpr int EXIT_USAGE = 2;

struct Options {
    std::vector<std::string> files;
    bool loop = false;
    bool flac = false;
    bool info = false;
    bool rows = false;
    int64_t ticks = 0; // 0: up to an hour of song time
    gf1::RenderOptions render;
    gf1::CardSetup card;
    bool noCard = false;
};

// A song of the name's kind, loaded; none after printing why (nothing for an unknown kind).
std::unique_ptr<gf1::Song> loadSong(const std::string& file) {
    std::unique_ptr<gf1::Song> song = gf1::createSong(file);
    if (!song) {
        // Standard output stays silent for a name of no known kind; the reason goes to stderr.
        std::fprintf(stderr, "gf1play: %s: the name does not end in mod or dsm\n", file.c_str());
        return nullptr;
    }
    if (gf1::SoundError result = song->load(); result != gf1::SND_OK) {
        gf1::printError(result);
        return nullptr;
    }
    return song;
}

int inspect(const Options& options) {
    const std::string& file = options.files.front();
    std::unique_ptr<gf1::Song> song = loadSong(file);
    if (!song) return EXIT_FAILURE_REPORTED;
    if (options.info) gf1::printSongInfo(*song, gf1::songKindFor(file), file, stdout);
    if (options.rows) gf1::printRowListing(*song, options.ticks, stdout);
    return 0;
}

int play(Options& options) {
    options.card.fitted = !options.noCard;
    gf1::PlayRequest request;
    request.files = options.files;
    request.card = options.card;
    request.render = options.render;
    request.flac = options.flac;
    request.live.extraVoices = options.render.extraVoices;
    request.live.volume = options.render.volume;
    request.live.seconds = options.render.seconds;
    request.live.loop = options.loop;
    return gf1::playFiles(request, loadSong);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"gf1play: plays MOD and DSM modules through a Gravis UltraSound driver, here on "
                 "a software GF1 card",
                 "gf1play"};
    app.set_version_flag("--version", "gf1play " GF1PLAY_VERSION);
    Options options;
    app.add_option("file", options.files,
                   "the modules to play in turn (their names end in mod or dsm)");
    app.add_flag("--info", options.info, "print a summary of the module instead of playing it");
    app.add_flag("--rows", options.rows,
                 "print the rows the sequencer reads (TICK POSITION PATTERN ROW SPEED TEMPO) up "
                 "to the song's end, then 'end TICK SECONDS'");
    app.add_option("--ticks", options.ticks, "with --rows: stop after this many ticks")
        ->check(CLI::PositiveNumber);
    app.add_option("--render", options.render.outPath,
                   "write the song to a WAV or FLAC file (by its ending) instead of playing it; "
                   "'-' writes a WAV to standard output; an existing folder takes one file per "
                   "module, FOLDER/NAME.wav");
    app.add_flag("--flac", options.flac, "with --render FOLDER: write FLAC files");
    app.add_flag("--loop", options.loop, "play on past the song's end until Esc or q");
    app.add_option("--seconds", options.render.seconds,
                   "seconds of song to play or render (default: to the song's end; a render "
                   "stops at 30 minutes)")
        ->check(CLI::Range(0.001, 86400.0));
    app.add_option("--rate", options.render.rateHz,
                   "with --render: convert to this rate in Hz (default: the card's own rate)")
        ->check(CLI::Range(8000, 192000));
    app.add_option("--volume", options.render.volume,
                   "the master volume to start at, 0 to 255 (default: the loudest that keeps the "
                   "song below the card's clamp, found by a quick pass before it plays)")
        ->check(CLI::Range(0, 255));
    app.add_option("--extra-voices", options.render.extraVoices,
                   "voices to keep for single samples beside the song")
        ->check(CLI::Range(0, 31));
    app.add_option("--card-memory", options.card.memoryKb, "card memory in KB (default 1024)")
        ->check(CLI::IsMember({256, 512, 768, 1024}));
    app.add_option_function<std::string>(
           "--card-port",
           [&options](const std::string& hex) { options.card.port = std::stoi(hex, nullptr, 16); },
           "the card's base port in hexadecimal (default 220)")
        ->check([](const std::string& hex) -> std::string {
            static const char* ports[] = {"210", "220", "230", "240", "250", "260"};
            for (const char* p : ports)
                if (hex == p) return {};
            return "the UltraSound sits at 210, 220, 230, 240, 250 or 260";
        });
    app.add_option("--card-irq", options.card.irq, "the card's IRQ line (default 11)")
        ->check(CLI::IsMember({2, 3, 5, 7, 11, 12, 15}));
    app.add_option("--card-dma", options.card.dma, "the card's DMA channel (default 1)")
        ->check(CLI::IsMember({1, 3, 5, 6, 7}));
    app.add_flag("--no-card", options.noCard, "run on a PC with no UltraSound fitted");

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
    if (options.files.empty()) {
        std::fprintf(stderr, "gf1play: no module named\nRun 'gf1play --help' for the options.\n");
        return EXIT_USAGE;
    }
    if (options.info || options.rows) return inspect(options);
    return play(options);
}
