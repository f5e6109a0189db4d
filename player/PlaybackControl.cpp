// The key loop: master volume with + and -, song position with the arrow keys, Esc or q to quit,
// [ and ] to move 10 s, Space to pause, n and p for the next and previous file, h or ? for the
// keys.
#include "player/PlaybackControl.h"

#include "player/ErrorReport.h"
#include "sequencer/Player.h"

#include <cstdio>

namespace gf1 {

namespace {

constexpr int KEY_ESC = 27;
constexpr int KEY_PLUS = 43;
constexpr int KEY_MINUS = 45;
constexpr int KEY_LEFT = 75;  // the left arrow's scan code, and the letter K
constexpr int KEY_RIGHT = 77; // the right arrow's scan code, and the letter M
constexpr int KEY_SPACE = 32;
constexpr int KEY_QUESTION = 63;
constexpr int KEY_H = 104;
constexpr int KEY_N = 110;
constexpr int KEY_P = 112;
constexpr int KEY_Q = 113;
constexpr int KEY_BACK = 91;    // [
constexpr int KEY_FORWARD = 93; // ]
constexpr int SEEK_SECONDS = 10;
constexpr int NO_KEY = -1;

// The status line as it always was, where no display is given: written whole, ending in a
// carriage return.
class PlainStatus : public StatusDisplay {
public:
    explicit PlainStatus(Console& console) : console_(console) {}
    void showStatus(const char* text) override {
        char line[80];
        std::snprintf(line, sizeof line, "%s\r", text);
        console_.write(line);
    }
    void refresh() override {}
    void redraw(const char* status) override { showStatus(status); }
    void showKeys(const char* keys) override {
        console_.write("\n");
        console_.write(keys);
        // A blank line above the status line again, as below the hint.
        console_.write("\n\n");
    }

private:
    Console& console_;
};

void printHint(const PlaybackHooks& hooks) {
    if (hooks.hintShown != nullptr) {
        if (*hooks.hintShown) return;
        *hooks.hintShown = true;
    }
    std::fputs("Use +/- to control master volume\n\n", stdout);
    std::fflush(stdout); // the status line bypasses stdout and must come after the hint
}

PlaybackEnd keyLoop(Song& song, Console& console, const PlaybackHooks& hooks, bool hintDue) {
    int volume = song.getMasterVolume();
    int appliedVolume = volume;
    int lastKey = NO_KEY;
    int shownVolume = 255, shownPosition = 255;
    PlainStatus plain(console);
    StatusDisplay& display = hooks.display != nullptr ? *hooks.display : plain;
    unsigned redraws = console.redraws();
    char status[64];
    auto statusText = [&](int position) {
        std::snprintf(status, sizeof status, "MVOL: %03d SP: %03d/%03d", volume, position,
                      int(player.songLength));
        return status;
    };
    bool running = true;
    bool paused = false;
    PlaybackEnd end = PlaybackEnd::Quit;
    while (running) {
        // In the background nothing is shown; in front again, everything is shown afresh.
        if (console.inFront()) {
            if (hintDue) {
                printHint(hooks);
                hintDue = false;
            }
            int position = player.position;
            if (console.redraws() != redraws) {
                redraws = console.redraws();
                display.redraw(statusText(position));
                shownVolume = volume;
                shownPosition = position;
            } else {
                if (volume != shownVolume || position != shownPosition) {
                    display.showStatus(statusText(position));
                    shownVolume = volume;
                    shownPosition = position;
                }
                display.refresh();
            }
        }
        bool keyRead = console.keyWaiting();
        if (keyRead) {
            lastKey = console.readKey();
            const bool timeOrFileKey = lastKey == KEY_BACK || lastKey == KEY_FORWARD ||
                                       lastKey == KEY_SPACE || lastKey == KEY_N || lastKey == KEY_P;
            switch (timeOrFileKey && !hooks.timeAndFileKeys ? NO_KEY : lastKey) {
            case KEY_ESC:
            case KEY_Q: running = false; break;
            case KEY_PLUS: ++volume; break;
            case KEY_MINUS: --volume; break;
            case KEY_LEFT: {
                // One read: the interrupt may move the position between two.
                const int32_t at = player.position;
                if (at > 0) {
                    player.row = 0;
                    player.position = at - 1;
                    hooks.jumped(at - 1);
                }
                break;
            }
            case KEY_RIGHT: {
                const int32_t at = player.position + 1;
                player.row = 0;
                player.position = at;
                hooks.jumped(at);
                break;
            }
            case KEY_BACK: hooks.seek(-SEEK_SECONDS); break;
            case KEY_FORWARD: hooks.seek(SEEK_SECONDS); break;
            case KEY_SPACE:
                paused = !paused;
                hooks.pause(paused);
                break;
            case KEY_N:
                end = PlaybackEnd::Next;
                running = false;
                break;
            case KEY_P:
                end = PlaybackEnd::Previous;
                running = false;
                break;
            case KEY_H:
            case KEY_QUESTION:
                display.showKeys(hooks.timeAndFileKeys ? KEY_HELP : KEY_HELP_BASIC);
                shownVolume = -1;
                break;
            default: break;
            }
        }
        // Re-applied on every pass while + or - was the last key, undoing the song's own
        // master-volume effects until another key is pressed.
        if (lastKey == KEY_PLUS || lastKey == KEY_MINUS) {
            volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
            song.setMasterVolume(volume);
            if (volume != appliedVolume) hooks.volumeChanged(volume);
            appliedVolume = volume;
        }
        if (running && !hooks.keepRunning()) running = false;
        if (running && !paused && hooks.songEnded()) {
            end = PlaybackEnd::SongEnded;
            running = false;
        }
        if (running && !keyRead) hooks.idle();
    }
    if (paused) hooks.pause(false);
    return end;
}

} // namespace

SoundError runPlayback(SoundDevice& device, Song& song, Console& console, int32_t extraVoices,
                       const PlaybackHooks& hooks, PlaybackEnd* end) {
    SongSession session(device, song, extraVoices);
    return runPlayback(session, song, console, extraVoices, hooks, end);
}

SoundError runPlayback(SongSession& session, Song& song, Console& console, int32_t extraVoices,
                       const PlaybackHooks& hooks, PlaybackEnd* end) {
    if (SoundError result = session.result(); result != SND_OK) {
        if (hooks.prepareFailed)
            hooks.prepareFailed(result, song, extraVoices);
        else
            printError(result);
        return result;
    }
    if (!hooks.prepared()) return SND_OK;
    // Started in the background, the program leaves the terminal alone: the hint waits too.
    const bool inFront = console.inFront();
    if (inFront) printHint(hooks);
    session.start();
    hooks.started();
    PlaybackEnd ended = keyLoop(song, console, hooks, !inFront);
    if (end != nullptr) *end = ended;
    return SND_OK;
}

} // namespace gf1
