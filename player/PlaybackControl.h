// Playing a loaded song on a device while the keyboard loop runs in the foreground.
#pragma once

#include "device/SoundDevice.h"
#include "platform/Console.h"
#include "player/SongSession.h"
#include "player/StatusDisplay.h"
#include "song/Song.h"

#include <functional>

namespace gf1 {

struct PlaybackHooks {
    // Asked on every pass; false ends the loop like Esc (a signal, a lost sound device).
    std::function<bool()> keepRunning = [] { return true; };
    // Called when a pass found no key waiting, so the loop does not spin on the sound's core.
    std::function<void()> idle = [] {};
    // Called once the device holds the song, before it starts; false gives up (the output the
    // song would play on could not be had) and frees the song from the card.
    std::function<bool()> prepared = [] { return true; };
    // Called once the song has started, before the first pass of the loop.
    std::function<void()> started = [] {};
    // Space: the card's time stops (true) or goes on (false).
    std::function<void(bool paused)> pause = [](bool) {};
    // Asked on every pass; true once the song has played to its end.
    std::function<bool()> songEnded = [] { return false; };
    // The device refused the song: prints why (by default the error table's message alone).
    std::function<void(SoundError result, const Song& song, int32_t extraVoices)> prepareFailed;
    // Where the status goes; none: the status line alone, on the console as it is.
    StatusDisplay* display = nullptr;
    // Left or Right moved the song position to `position` (at row 0).
    std::function<void(int32_t position)> jumped = [](int32_t) {};
    // [ and ]: move by this many seconds of song time.
    std::function<void(int seconds)> seek = [](int) {};
    // + or - gave the song this master volume.
    std::function<void(int volume)> volumeChanged = [](int) {};
    // The run's record of the volume hint, printed once in a run of several files: true once it
    // has been. None: printed for this song.
    bool* hintShown = nullptr;
    // Whether the front end acts on Space, [ and ], n and p. Without them the loop passes those
    // keys by like any key of no meaning, and h leaves them out: a front end with one file and
    // no clock of song time (the DOS program) would only end the song on n or p.
    bool timeAndFileKeys = true;
};

enum class PlaybackEnd {
    Quit, // Esc, q, a signal, or keepRunning said no
    SongEnded,
    Next,     // n
    Previous, // p
};

// The keys beside the volume and position keys, as h or ? prints them.
inline constexpr const char* KEY_HELP =
    "keys: + - master volume, left right song position, [ ] 10 s back/forward, Space pause, n p "
    "next/previous file, q Esc quit, h ? these keys";
// The same without the keys of song time and files.
inline constexpr const char* KEY_HELP_BASIC =
    "keys: + - master volume, left right song position, q Esc quit, h ? these keys";

// prepareSong, the volume hint, startSong, the key loop, stopSong and freeSong. Returns the
// result of prepareSong (already printed when it failed), or SND_OK.
// How the loop ended goes to `end` when given.
SoundError runPlayback(SoundDevice& device, Song& song, Console& console, int32_t extraVoices,
                       const PlaybackHooks& hooks, PlaybackEnd* end = nullptr);
// The same from the device's session of the song, which the caller has made (a CardRun's).
SoundError runPlayback(SongSession& session, Song& song, Console& console, int32_t extraVoices,
                       const PlaybackHooks& hooks, PlaybackEnd* end = nullptr);

} // namespace gf1
