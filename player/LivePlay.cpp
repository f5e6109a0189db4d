// The audio thread runs the software machine, so the card's own timer drives the song as on a
// real card; the foreground only reads keys. The song's end is counted in card frames: a pause
// stops the card, so it stops the clock of the end too.
#include "player/LivePlay.h"

#include "audio/LiveOutput.h"
#include "platform/StopSignals.h"
#include "platform/TerminalConsole.h"
#include "player/ClockText.h"
#include "player/LevelPass.h"
#include "player/PrepareFailure.h"
#include "sequencer/RowTrace.h"
#include "song/PrintableText.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace gf1 {

namespace {

constexpr uint64_t NO_END = UINT64_MAX;
constexpr auto DETAIL_EVERY = std::chrono::milliseconds(250);

// "name: title  01:02 / 03:04" on the line below the status line, which it leaves alone: the
// cursor goes back to the start of the status line each time.
class DetailLine {
public:
    DetailLine(Console& console, bool shown, const std::string& fileName, const Song& song,
               double totalSeconds)
        : console_(console), shown_(shown), total_(totalSeconds) {
        head_ = std::filesystem::path(fileName).filename().string();
        if (std::string title = printableText(song.title()); !title.empty()) head_ += ": " + title;
    }
    void show(double elapsed, bool paused) {
        if (!shown_) return;
        auto now = std::chrono::steady_clock::now();
        if (now - last_ < DETAIL_EVERY) return;
        last_ = now;
        std::string text = "\n\r" + head_ + "  " + clockText(elapsed) + " / ";
        text += total_ > 0 ? clockText(total_) : "--:--";
        if (paused) text += "  (paused)";
        text += "\033[K\033[A\r";
        console_.write(text);
        everShown_ = true;
    }
    // Where the cursor goes at the end: below this line once it has been shown.
    const char* closing() const { return everShown_ ? "\n\n" : "\n"; }

private:
    Console& console_;
    bool shown_;
    bool everShown_ = false;
    double total_;
    std::string head_;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace

LiveResult playLive(SoundDevice& device, Machine& machine, Song& song, const std::string& fileName,
                    const LiveOptions& options) {
    installStopSignals();
    double seconds = options.seconds;
    if (seconds <= 0) seconds = findSongEnd(song).seconds;
    const double lookAhead = std::min(seconds, options.levelSeconds);
    if (options.volume >= 0) {
        song.setMasterVolume(options.volume);
    } else if (auto level = findLevel(song, machine.config(), options.extraVoices, lookAhead)) {
        song.setMasterVolume(level->masterVolume);
    }

    // --loop plays on past the song's end, but not past a --seconds given with it.
    const bool playsToEnd = !options.loop || options.seconds > 0;
    LiveOutput output;
    bool outputFailed = false;
    bool lost = false;
    TerminalConsole console;
    std::atomic<bool> paused{false};
    std::atomic<uint64_t> endFrame{NO_END}; // the machine frame the song ends on
    uint64_t startFrame = 0;
    double rateHz = 0;
    unsigned resumesSeen = TerminalConsole::resumes();
    DetailLine detail(console, ::isatty(1) == 1 && console.writesToTerminal(), fileName, song,
                      playsToEnd ? seconds : 0.0);

    LiveResult result;
    PlaybackHooks hooks;
    hooks.prepareFailed = explainPrepareFailure;
    hooks.prepared = [&] {
        machine.releaseZeroCardPages();
        // The card's rate is known once prepareSong has set the voice count.
        rateHz = machine.frameRateHz();
        startFrame = machine.frame();
        if (playsToEnd) endFrame = startFrame + uint64_t(std::llround(seconds * rateHz));
        // A 25 ms device buffer: the sound follows a key within a few ticks.
        auto pull = [&machine, &paused, &endFrame](int16_t* out, size_t frames) {
            size_t played = 0;
            if (!paused.load(std::memory_order_relaxed)) {
                const uint64_t at = machine.frame(), end = endFrame.load(std::memory_order_relaxed);
                played = at >= end ? 0 : size_t(std::min<uint64_t>(frames, end - at));
                if (played > 0) machine.render(out, played);
            }
            std::memset(out + 2 * played, 0, (frames - played) * 4);
        };
        if (!output.open(rateHz, pull, 25)) {
            console.restore();
            std::fprintf(stderr,
                         "gf1play: no sound output to play on (%s).\n"
                         "Render to a file instead: gf1play %s --render out.wav\n",
                         output.error().c_str(), fileName.c_str());
            outputFailed = true;
            return false;
        }
        return true;
    };
    // The card runs only from here, so the song's frames count from its start.
    hooks.started = [&] { output.start(); };
    hooks.keepRunning = [&] {
        const bool gone = output.deviceLost();
        if (TerminalConsole::resumes() != resumesSeen) {
            // Stopped and gone on: the silence was ours, not the output's.
            resumesSeen = TerminalConsole::resumes();
            output.forgiveStall();
        } else if (gone) {
            lost = true;
        }
        detail.show(double(machine.frame() - startFrame) / rateHz, paused.load());
        return !lost && !stopRequested();
    };
    hooks.songEnded = [&] { return machine.frame() >= endFrame.load(); };
    hooks.pause = [&](bool on) { paused.store(on); };
    hooks.idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };

    machine.prefaultCardMemory();
    SoundError played = runPlayback(device, song, console, options.extraVoices, hooks, &result.end);
    if (result.end == PlaybackEnd::SongEnded) {
        // What the device still holds is the song's last moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(
            output.deviceRateHz() > 0 ? 1000 * 2 * output.bufferFrames() / output.deviceRateHz()
                                      : 0));
    }
    output.close();
    console.restore();
    if (played != SND_OK || outputFailed) {
        result.status = 1;
        return result;
    }
    console.write(detail.closing());
    if (lost) {
        std::fprintf(stderr, "gf1play: the sound output went away; playback stopped.\n");
        result.status = 1;
    }
    return result;
}

} // namespace gf1
