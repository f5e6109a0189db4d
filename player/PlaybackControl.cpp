// The key loop: master volume with + and -, song position with the arrow keys, Esc or q to quit,
// Space to pause, n and p for the next and previous file, h or ? for the keys.
#include "player/PlaybackControl.h"

#include "player/ErrorReport.h"
#include "player/SongSession.h"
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
constexpr int NO_KEY = -1;

void showStatus(Console& console, int volume) {
    char line[64];
    std::snprintf(line, sizeof line, "MVOL: %03d SP: %03d/%03d\r", volume, int(player.position),
                  int(player.songLength));
    console.write(line);
}

PlaybackEnd keyLoop(Song& song, Console& console, const PlaybackHooks& hooks) {
    int volume = song.getMasterVolume();
    int lastKey = NO_KEY;
    int shownVolume = 255, shownPosition = 255;
    bool running = true;
    bool paused = false;
    PlaybackEnd end = PlaybackEnd::Quit;
    while (running) {
        int position = player.position;
        if (volume != shownVolume || position != shownPosition) {
            showStatus(console, volume);
            shownVolume = volume;
            shownPosition = position;
        }
        bool keyRead = console.keyWaiting();
        if (keyRead) {
            lastKey = console.readKey();
            switch (lastKey) {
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
                }
                break;
            }
            case KEY_RIGHT:
                player.row = 0;
                player.position = player.position + 1;
                break;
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
                console.write("\n");
                console.write(KEY_HELP);
                // A blank line above the status line again, where the song's line goes.
                console.write("\n\n");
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
    if (SoundError result = session.result(); result != SND_OK) {
        if (hooks.prepareFailed)
            hooks.prepareFailed(result, song, extraVoices);
        else
            printError(result);
        return result;
    }
    if (!hooks.prepared()) return SND_OK;
    std::fputs("Use +/- to control master volume\n\n", stdout);
    std::fflush(stdout); // the status line bypasses stdout and must come after the hint
    session.start();
    hooks.started();
    PlaybackEnd ended = keyLoop(song, console, hooks);
    if (end != nullptr) *end = ended;
    return SND_OK;
}

} // namespace gf1
