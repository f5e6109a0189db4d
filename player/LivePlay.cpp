// The audio thread runs the software machine, so the card's own timer drives the song as on a
// real card; the foreground only reads keys.
#include "player/LivePlay.h"

#include "audio/LiveOutput.h"
#include "platform/StopSignals.h"
#include "platform/TerminalConsole.h"
#include "player/PlaybackControl.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace gf1 {

int playLive(SoundDevice& device, Machine& machine, Song& song, const std::string& fileName,
             int extraVoices) {
    installStopSignals();
    LiveOutput output;
    bool outputFailed = false;
    bool lost = false;
    TerminalConsole console;

    PlaybackHooks hooks;
    hooks.prepared = [&] {
        // The card's rate is known once prepareSong has set the voice count.
        // A 25 ms device buffer: the sound follows a key within a few ticks.
        bool opened = output.open(
            machine.frameRateHz(),
            [&machine](int16_t* out, size_t frames) { machine.render(out, frames); }, 25);
        if (!opened) {
            console.restore();
            std::fprintf(stderr,
                         "gf1play: no sound output to play on (%s).\n"
                         "Render to a file instead: gf1play %s --render out.wav\n",
                         output.error().c_str(), fileName.c_str());
            outputFailed = true;
            return false;
        }
        output.start();
        return true;
    };
    hooks.keepRunning = [&] {
        if (output.deviceLost()) lost = true;
        return !lost && !stopRequested();
    };
    hooks.idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };

    SoundError result = runPlayback(device, song, console, extraVoices, hooks);
    output.close();
    console.restore();
    if (result != SND_OK || outputFailed) return 1;
    console.write("\n");
    if (lost) {
        std::fprintf(stderr, "gf1play: the sound output went away; playback stopped.\n");
        return 1;
    }
    return 0;
}

} // namespace gf1
