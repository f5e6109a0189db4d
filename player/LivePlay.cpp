// The audio thread runs the software machine, so the card's own timer drives the song as on a
// real card; the foreground only reads keys. The song's end is counted in card frames: a pause
// stops the card, so it stops the clock of the end too.
#include "player/LivePlay.h"

#include "audio/LiveOutput.h"
#include "platform/StopSignals.h"
#include "player/CardRun.h"
#include "player/ClockText.h"
#include "player/ExitStatus.h"
#include "player/LevelPass.h"
#include "player/PrepareFailure.h"
#include "player/ShownName.h"
#include "player/SongClock.h"
#include "player/StatusLines.h"
#include "sequencer/Player.h"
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

// "3/30  name: title", the head of the line below the status.
std::string songHead(const std::string& fileName, const Song& song, const std::string& listPlace) {
    std::string head = listPlace.empty() ? "" : listPlace + "  ";
    head += shownName(std::filesystem::path(fileName).filename().string());
    if (std::string title = printableText(song.title()); !title.empty()) head += ": " + title;
    return head;
}

} // namespace

LiveResult playLive(SoundDevice& device, Machine& machine, Song& song, const std::string& fileName,
                    const LiveOptions& options, TerminalConsole& console) {
    installStopSignals();
    const SongClock clock(song);
    // Without --loop the song's end ends the play; --seconds is a limit beside it.
    const bool toEnd = !options.loop;
    const double songSeconds = clock.seconds();
    // Live play has no length of its own beyond --seconds; the pass looks at most so far in.
    const double passSeconds =
        std::min(runLength(songSeconds, options.seconds, options.loop, HUGE_VAL).passSeconds,
                 options.levelSeconds);
    int level = song.getMasterVolume();
    if (options.volume >= 0) {
        level = options.volume;
    } else if (auto found = findLevel(
                   song,
                   {machine.config(), options.extraVoices, passSeconds, {}, options.poolVoices})) {
        level = found->masterVolume;
    }
    const int startVolume = std::clamp(level + options.volumeOffset, 0, 255);

    LiveOutput output;
    bool outputFailed = false;
    bool lost = false;
    std::atomic<bool> paused{false};
    std::atomic<bool> muted{startVolume == 0}; // master volume 0 is silence
    std::atomic<uint64_t> endFrame{NO_END};    // the machine frame play ends on
    uint64_t startFrame = 0;
    double rateHz = 0;
    int volume = startVolume;
    // Song time: `base` seconds at machine frame `baseFrame`, counting on with the card.
    double base = 0;
    uint64_t baseFrame = 0;
    uint64_t limitFrame = NO_END;
    unsigned resumesSeen = TerminalConsole::resumes();
    const bool detailShown = ::isatty(1) == 1 && console.writesToTerminal();
    const std::string head = songHead(fileName, song, options.listPlace);

    auto elapsed = [&] { return base + double(machine.frame() - baseFrame) / rateHz; };
    // The end of play follows the song time wherever a key moved it.
    auto rebase = [&](double seconds) {
        base = seconds;
        baseFrame = machine.frame();
        uint64_t end = limitFrame;
        if (toEnd)
            end = std::min(end, baseFrame + uint64_t(std::llround(
                                                std::max(songSeconds - seconds, 0.0) * rateHz)));
        endFrame.store(end);
    };

    LiveResult result;
    PlaybackHooks hooks;
    hooks.prepareFailed = explainPrepareFailure;
    hooks.hintShown = options.hintShown;
    hooks.prepared = [&] {
        noteCardFit(song);
        // The card's rate is known once prepareSong has set the voice count.
        rateHz = machine.frameRateHz();
        startFrame = machine.frame();
        if (options.seconds > 0)
            limitFrame = startFrame + uint64_t(std::llround(options.seconds * rateHz));
        rebase(0);
        // A 25 ms device buffer: the sound follows a key within a few ticks.
        auto pull = [&machine, &paused, &muted, &endFrame](int16_t* out, size_t frames) {
            size_t played = 0;
            if (!paused.load(std::memory_order_relaxed)) {
                const uint64_t at = machine.frame(), end = endFrame.load(std::memory_order_relaxed);
                played = at >= end ? 0 : size_t(std::min<uint64_t>(frames, end - at));
                if (played > 0) machine.render(out, played);
                if (muted.load(std::memory_order_relaxed)) played = 0;
            }
            std::memset(out + 2 * played, 0, (frames - played) * 4);
        };
        if (!output.open(rateHz, pull, 25)) {
            std::fprintf(stderr,
                         "gf1play: no sound output to play on (%s).\n"
                         "Render to a file instead: gf1play %s --render out.wav\n",
                         output.error().c_str(), shownName(fileName).c_str());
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
        return !lost && !stopRequested();
    };
    std::function<DetailText()> detail;
    if (detailShown) {
        detail = [&] {
            std::string tail = "  " + clockText(elapsed()) + " / ";
            tail += toEnd ? clockText(songSeconds) : "--:--";
            if (paused.load()) tail += "  (paused)";
            return DetailText{head, tail};
        };
    }
    StatusLines display(console, detail);
    hooks.display = &display;
    hooks.jumped = [&](int32_t position) {
        if (auto at = clock.positionStart(position, player.songLength)) rebase(*at);
    };
    hooks.seek = [&](int seconds) {
        if (songSeconds <= 0) return; // a song of no rows has no time to move in
        double target = std::max(elapsed() + seconds, 0.0);
        if (target >= songSeconds) {
            if (toEnd) {
                rebase(songSeconds); // past the end: the song is over
                return;
            }
            target = std::fmod(target, songSeconds);
        }
        if (auto row = clock.rowAt(target)) {
            player.row = row->row;
            player.position = row->position;
            rebase(row->seconds);
        }
    };
    hooks.volumeChanged = [&](int now) {
        volume = now;
        muted.store(now == 0);
    };
    hooks.songEnded = [&] { return machine.frame() >= endFrame.load(); };
    hooks.pause = [&](bool on) { paused.store(on); };
    hooks.idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };

    // The audio thread renders the machine itself, as far as the keys let it.
    CardRun card(device, machine, song, options.extraVoices, startVolume);
    SoundError played =
        runPlayback(card.session(), song, console, options.extraVoices, hooks, &result.end);
    card.end(); // the song stops at once; what the output still holds plays out below
    if (result.end == PlaybackEnd::SongEnded) {
        // What the device still holds is the song's last moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(
            output.deviceRateHz() > 0 ? 1000 * 2 * output.bufferFrames() / output.deviceRateHz()
                                      : 0));
    }
    if (!output.close()) {
        // A sound server that stands still holds the audio thread, which may still use the
        // machine: the process leaves now, by the stop signal if one asked, without waiting
        // for the server and without taking anything down under that thread.
        console.write(detailShown ? "\n\n" : "\n");
        console.restore();
        std::fprintf(stderr, "gf1play: the sound output stopped answering; playback stopped.\n");
        endByStopSignal();
        std::fflush(nullptr);
        ::_exit(EXIT_FAILED);
    }
    result.volumeOffset = options.volumeOffset + volume - startVolume;
    if (played != SND_OK || outputFailed) {
        result.status = 1;
        return result;
    }
    // The cursor goes below the status lines, where the next file's or the shell's lines go.
    console.write(detailShown ? "\n\n" : "\n");
    if (lost) {
        std::fprintf(stderr, "gf1play: the sound output went away; playback stopped.\n");
        result.status = 1;
    }
    return result;
}

} // namespace gf1
