// The command-line entry: gf1play FILE plays a module; options inspect or render it.
#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/CardSetup.h"
#include "player/ErrorReport.h"
#include "player/LivePlay.h"
#include "player/RenderSong.h"
#include "player/RowListing.h"
#include "player/SongInfo.h"
#include "player/SongKind.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int EXIT_FAILURE_REPORTED = 1;
constexpr int EXIT_USAGE = 2;

struct Options {
    std::string file;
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
        std::fprintf(stderr, "gf1play: %s: the name does not end in mod, dsm, s3m, stk or .xm\n",
                     file.c_str());
        return nullptr;
    }
    if (gf1::SoundError result = song->load(); result != gf1::SND_OK) {
        gf1::printError(result);
        return nullptr;
    }
    return song;
}

int inspect(const Options& options) {
    std::unique_ptr<gf1::Song> song = loadSong(options.file);
    if (!song) return EXIT_FAILURE_REPORTED;
    if (options.info)
        gf1::printSongInfo(*song, gf1::songKindOf(options.file), options.file, stdout);
    if (options.rows) gf1::printRowListing(*song, options.ticks, stdout);
    return 0;
}

int play(Options& options) {
    options.card.fitted = !options.noCard;
    gf1::announceCard(options.card);
    gf1::Machine machine(gf1::machineConfigFor(options.card));
    gf1::ProcessEnvironment environment;
    gf1::HostedPlatform hosted(machine, environment);
    // The device comes first and goes last, on every path.
    auto device = std::make_unique<gf1::GusDevice>(hosted.platform());
    int status = EXIT_FAILURE_REPORTED;
    if (std::unique_ptr<gf1::Song> song = loadSong(options.file)) {
        if (!options.render.outPath.empty()) {
            options.render.progress = ::isatty(2);
            status = gf1::renderSong(*device, machine, *song, options.render);
        } else {
            status =
                gf1::playLive(*device, machine, *song, options.file, options.render.extraVoices);
        }
    }
    device.reset();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"gf1play: plays MOD and DSM modules through a Gravis UltraSound driver, here on "
                 "a software GF1 card",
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
    app.add_option("--render", options.render.outPath,
                   "write the song to a WAV or FLAC file (by its ending) instead of playing it");
    app.add_option("--seconds", options.render.seconds,
                   "with --render: seconds of song to render (default: to the song's end, at "
                   "most 30 minutes)")
        ->check(CLI::Range(0.001, 86400.0));
    app.add_option("--rate", options.render.rateHz,
                   "with --render: convert to this rate in Hz (default: the card's own rate)")
        ->check(CLI::Range(8000, 192000));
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
    if (options.file.empty()) {
        std::fprintf(stderr, "gf1play: no module named\nRun 'gf1play --help' for the options.\n");
        return EXIT_USAGE;
    }
    if (options.info || options.rows) return inspect(options);
    return play(options);
}
