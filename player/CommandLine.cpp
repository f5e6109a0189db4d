// Option parsing with CLI11, value checks worded as sentences, and the options that do nothing
// in the chosen mode refused by name.
#include "player/CommandLine.h"

#include "player/ErrorReport.h"
#include "player/FormatText.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <unistd.h>

namespace gf1 {

namespace {

std::string description() {
    return "gf1play: plays " + formatNames() +
           " modules\nthrough a Gravis UltraSound driver, here on a software GF1 card";
}

constexpr const char* HELP_FOOTER = R"(Keys while playing:
  Esc, q          quit
  + / -           master volume up / down
  Left / Right    song position back / forward
  [ / ]           10 s of song time back / forward
  Space           pause and resume
  n / p           next / previous file
  h, ?            show the keys

Environment:
  ULTRASND        the card's settings as on DOS, port,DMA,DMA2,IRQ,IRQ2
                  ("220,1,1,11,11"); when unset, the software card's own line

Exit status:
  0               success
  1               a file could not be played or written (its message is printed)
  2               a usage error
  130, 143        stopped by SIGINT or SIGTERM (the program ends by the signal)
)";

// Each option's value as typed, checked after parsing so that errors read as sentences.
struct RawValues {
    std::string ticks, seconds, rate, volume, voices, extraVoices, cardMemory, cardPort, cardIrq,
        cardDma;
};

struct BadValue {
    std::string message;
};

std::optional<long long> wholeNumber(const std::string& text, int base = 10) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value, base);
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

// A whole number in [low, high]; the message names the option and the bound it missed.
long long checkedWhole(const std::string& name, const std::string& text, long long low,
                       long long high) {
    std::optional<long long> value = wholeNumber(text);
    if (!value) {
        // Digits that only overflow are a number too large, not a wrong word.
        bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (digits) throw BadValue{name + " " + text + " is too large"};
        throw BadValue{name + " must be a whole number, not '" + text + "'"};
    }
    if (*value < low) throw BadValue{name + " must be at least " + std::to_string(low)};
    if (*value > high) throw BadValue{name + " must be at most " + std::to_string(high)};
    return *value;
}

int checkedMember(const std::string& name, const std::string& text,
                  std::initializer_list<int> allowed, const std::string& allowedText) {
    std::optional<long long> value = wholeNumber(text);
    if (value)
        for (int a : allowed)
            if (*value == a) return a;
    throw BadValue{name + " must be " + allowedText};
}

double checkedSeconds(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw BadValue{"--seconds must be a number, not '" + text + "'"};
    if (value <= 0) throw BadValue{"--seconds must be more than 0"};
    if (value > 86400) throw BadValue{"--seconds must be at most 86400 (a day)"};
    return value;
}

// The GF1's base port is set by jumpers to one of six places; it is hexadecimal with or
// without its 0x.
int checkedPort(const std::string& text) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    std::optional<long long> value = wholeNumber(digits, 16);
    if (value)
        for (int port : {0x210, 0x220, 0x230, 0x240, 0x250, 0x260})
            if (*value == port) return port;
    throw BadValue{"--card-port must be 210, 220, 230, 240, 250 or 260 (hexadecimal, 0x "
                   "optional)"};
}

void applyValues(const RawValues& raw, CLI::App& app, Options& options) {
    auto given = [&app](const char* name) { return app.get_option(name)->count() > 0; };
    if (given("--ticks")) options.ticks = checkedWhole("--ticks", raw.ticks, 1, INT64_MAX);
    if (given("--seconds")) options.render.seconds = checkedSeconds(raw.seconds);
    if (given("--rate"))
        options.render.rateHz = int(checkedWhole("--rate", raw.rate, 8000, 192000));
    if (given("--volume")) options.volume = int(checkedWhole("--volume", raw.volume, 0, 255));
    if (given("--voices")) options.voices = int(checkedWhole("--voices", raw.voices, 14, 32));
    if (given("--extra-voices"))
        options.render.extraVoices = int(checkedWhole("--extra-voices", raw.extraVoices, 0, 31));
    if (given("--card-memory"))
        options.card.memoryKb = uint32_t(checkedMember(
            "--card-memory", raw.cardMemory, {256, 512, 768, 1024}, "256, 512, 768 or 1024 (KB)"));
    if (given("--card-port")) options.card.basePort = uint16_t(checkedPort(raw.cardPort));
    if (given("--card-irq"))
        options.card.irq = checkedMember("--card-irq", raw.cardIrq, {2, 3, 5, 7, 11, 12, 15},
                                         "2, 3, 5, 7, 11, 12 or 15");
    if (given("--card-dma"))
        options.card.dma =
            checkedMember("--card-dma", raw.cardDma, {1, 3, 5, 6, 7}, "1, 3, 5, 6 or 7");
}

// What the options ask for decides which of the others mean anything.
enum Mode : unsigned { INSPECT = 1, RENDER = 2, LIVE = 4 };

struct Reach {
    const char* option;
    unsigned modes;
};

constexpr Reach reaches[] = {
    {"--render", RENDER},
    {"--flac", RENDER},
    {"--rate", RENDER},
    {"--seconds", RENDER | LIVE},
    {"--volume", RENDER | LIVE},
    {"--loop", RENDER | LIVE},
    {"--voices", RENDER | LIVE},
    {"--extra-voices", RENDER | LIVE},
    {"--card-memory", INSPECT | RENDER | LIVE}, // --info says how the samples fit the card
    {"--card-port", RENDER | LIVE},
    {"--card-irq", RENDER | LIVE},
    {"--card-dma", RENDER | LIVE},
    {"--no-card", RENDER | LIVE},
    {"--trace-ports", RENDER | LIVE},
};

// The first option that does nothing beside the others, with the one that makes it so.
std::optional<std::string> idleOption(CLI::App& app, const Options& options) {
    auto given = [&app](const char* name) { return app.get_option(name)->count() > 0; };
    if (given("--ticks") && !options.rows) return "--ticks does nothing without --rows";
    if (given("--card-memory") && options.rows && !options.info)
        return "--card-memory does nothing with --rows";
    const char* inspect = options.info ? "--info" : "--rows";
    unsigned mode = options.info || options.rows ? INSPECT : given("--render") ? RENDER : LIVE;
    for (const Reach& r : reaches) {
        if (!given(r.option) || (r.modes & mode) != 0) continue;
        if (mode == INSPECT) return std::string(r.option) + " does nothing with " + inspect;
        if (mode == RENDER) return std::string(r.option) + " does nothing with --render";
        return std::string(r.option) + " does nothing without --render";
    }
    // A file's own ending chooses its format; --flac is for the files made in a folder.
    const std::string& out = options.render.outPath;
    std::error_code error;
    if (mode == RENDER && options.flac && !std::filesystem::is_directory(out, error))
        return "--flac does nothing with --render " + out +
               (out == RENDER_TO_STDOUT ? " (standard output takes a WAV)"
                                        : " (its ending chooses the format)");
    if (options.noCard)
        for (const char* card : {"--card-memory", "--card-port", "--card-irq", "--card-dma"})
            if (given(card)) return std::string(card) + " does nothing with --no-card";
    return std::nullopt;
}

// CLI11 leaves descriptions on one line; these are wrapped to the terminal's usual 80 columns.
class WrappingFormatter : public CLI::Formatter {
public:
    static constexpr size_t NAME_COLUMNS = 34;
    static constexpr size_t TEXT_COLUMNS = 80 - NAME_COLUMNS;

    WrappingFormatter() { column_width(NAME_COLUMNS); }

    std::string make_option_desc(const CLI::Option* option) const override {
        std::string wrapped, line;
        std::string text = option->get_description();
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            std::string word = text.substr(at, end - at);
            if (!line.empty() && line.size() + 1 + word.size() > TEXT_COLUMNS) {
                wrapped += line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            at = end + 1;
        }
        return wrapped + line;
    }
};

std::string usageError(const std::string& message) {
    return usageErrorText(message);
}

void describe(CLI::App& app, Options& options, RawValues& raw) {
    app.set_version_flag("--version", "gf1play " GF1PLAY_VERSION, "print the version and exit");
    app.set_help_flag("-h,--help", "print this help and exit");
    app.footer(HELP_FOOTER);
    app.formatter(std::make_shared<WrappingFormatter>());
    app.get_formatter()->label("OPTIONS", "OPTION");

    app.add_option("FILE", options.files,
                   "the modules, played in turn (a name ending in " + formatEndings() +
                       " chooses the format where the content agrees; otherwise the content "
                       "chooses)")
        ->option_text("...");
    app.add_flag("--info", options.info,
                 "print a summary of each module (title, samples, duration) instead of playing");
    app.add_flag("--rows", options.rows,
                 "print the rows the sequencer reads (TICK POSITION PATTERN ROW SPEED TEMPO) up "
                 "to the song's end, then 'end TICK SECONDS'");
    app.add_option("--ticks", raw.ticks, "with --rows: stop after N ticks")->option_text("N");
    app.add_option("--render", options.render.outPath,
                   "write the song to a file instead of playing it: WAV or FLAC by the ending, "
                   "one file per module into a folder, or a WAV to standard output for -")
        ->option_text("OUT.wav|OUT.flac|DIR|-");
    app.add_flag("--flac", options.flac, "with --render DIR: write FLAC files instead of WAV");
    app.add_option("--seconds", raw.seconds,
                   "play or render at most N seconds (a song ends at its end before that unless "
                   "--loop; default: to the song's end, a render at most 30 minutes)")
        ->option_text("N");
    app.add_option("--rate", raw.rate,
                   "with --render: convert to HZ (8000..192000; default: the card's own rate)")
        ->option_text("HZ");
    app.add_option("--volume", raw.volume,
                   "start at master volume N (0..255) instead of the loudest that does not clip")
        ->option_text("N");
    app.add_flag("--loop", options.loop,
                 "play on past the song's end, to --seconds: live until Esc or q, a render for at "
                 "most 30 minutes");
    app.add_option("--voices", raw.voices,
                   "the card's active voices, 14..32, as a GUS owner sets them; the card's rate "
                   "follows (44.1 kHz at 14, about 19.3 kHz at 32). Default: the song's channels "
                   "plus the extra voices, at least 14; an IT song gets a voice for each note "
                   "that sounds at its busiest moment, up to 32")
        ->option_text("N");
    app.add_option("--extra-voices", raw.extraVoices,
                   "voices to keep for single samples beside the song (0..31, default 0)")
        ->option_text("N");
    app.add_option("--card-memory", raw.cardMemory,
                   "the card's memory: 256, 512, 768 or 1024 KB (default 1024); with --info, "
                   "how an S3M, XM or IT song's samples fit it")
        ->option_text("KB");
    app.add_option("--card-port", raw.cardPort,
                   "the card's base port, hexadecimal: 210..260 (default 220; 0x240 or 240)")
        ->option_text("PORT");
    app.add_option("--card-irq", raw.cardIrq,
                   "the card's IRQ line: 2, 3, 5, 7, 11, 12 or 15 "
                   "(default 11)")
        ->option_text("N");
    app.add_option("--card-dma", raw.cardDma, "the card's DMA channel: 1, 3, 5, 6 or 7 (default 1)")
        ->option_text("N");
    app.add_flag("--no-card", options.noCard, "run on a PC with no UltraSound fitted");
    app.add_option("--trace-ports", options.tracePorts,
                   "write every port access of the driver to FILE, one per line: card frame, "
                   "port, width, value, in/out, interrupt flag")
        ->option_text("FILE");
}

// The first option that takes a value and is given twice: the parser would only say that it
// received two. Flags may repeat; they mean the same once or twice.
std::optional<std::string> repeatedOption(CLI::App& app, int argc, const char* const* argv) {
    std::vector<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break; // only files from here
        if (arg.rfind("--", 0) != 0) continue;
        const std::string name = arg.substr(0, arg.find('='));
        const CLI::Option* option = app.get_option_no_throw(name);
        if (option == nullptr || option->get_items_expected_max() == 0) continue; // a flag
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            return name + " is given twice; give it once";
        seen.push_back(name);
    }
    return std::nullopt;
}

} // namespace

std::string helpText() {
    CLI::App app{description(), "gf1play"};
    Options options;
    RawValues raw;
    describe(app, options, raw);
    return app.help();
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    if (argc <= 1) {
        // The help, as a usage error: nothing was asked for.
        result.action = CommandLine::Action::Help;
        result.text = helpText();
        result.status = EXIT_USAGE;
        return result;
    }
    CLI::App app{description(), "gf1play"};
    RawValues raw;
    describe(app, result.options, raw);
    if (std::optional<std::string> repeated = repeatedOption(app, argc, argv)) {
        result.action = CommandLine::Action::Usage;
        result.text = usageError(*repeated);
        return result;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.action = CommandLine::Action::Help;
        result.text = app.help();
        return result;
    } catch (const CLI::CallForVersion&) {
        result.action = CommandLine::Action::Version;
        result.text = "gf1play " GF1PLAY_VERSION "\n";
        return result;
    } catch (const CLI::ParseError& e) {
        result.action = CommandLine::Action::Usage;
        result.text = usageError(e.what());
        return result;
    }
    result.action = CommandLine::Action::Usage;
    try {
        applyValues(raw, app, result.options);
    } catch (const BadValue& bad) {
        result.text = usageError(bad.message);
        return result;
    }
    if (std::optional<std::string> idle = idleOption(app, result.options)) {
        result.text = usageError(*idle);
        return result;
    }
    if (result.options.files.empty()) {
        result.text = usageError("no module named");
        return result;
    }
    // Each render would overwrite the one before.
    const std::string& out = result.options.render.outPath;
    if (result.options.files.size() > 1 && !out.empty() && !std::filesystem::is_directory(out)) {
        result.text =
            usageError("--render " + out + " takes one module; name a folder to render several");
        return result;
    }
    // A WAV's bytes would land on the screen (and its escape bytes reach the terminal).
    if (out == RENDER_TO_STDOUT && ::isatty(1) == 1) {
        result.text = usageError("--render - writes a WAV to standard output, which is a "
                                 "terminal; send it to a file or a pipe (--render - | ...)");
        return result;
    }
    result.action = CommandLine::Action::Run;
    return result;
}

} // namespace gf1
