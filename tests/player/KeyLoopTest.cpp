// The key loop against a scripted console: what the status line shows and what reaches the song.
#include "player/PlaybackControl.h"
#include "sequencer/Player.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace gf1::test {
namespace {

// Runs runPlayback with its surroundings replaced: a console that hands out a fixed list of keys
// and records each write, a device that logs its calls in one string, and hooks that decide when
// to stop. The device starts the song through the real Player, so the tests can read the global
// player's master volume next to the song's own. No interrupt advances the song, so the position
// on the status line moves only by keys. Fixed notices and errors go to standard output and are
// captured apart from the console's lines.
class ScriptedConsole : public Console {
public:
    explicit ScriptedConsole(std::vector<int> keys) : keys_(keys.begin(), keys.end()) {}
    bool keyWaiting() override { return !keys_.empty(); }
    // Must be called only after keyWaiting returned true, since front and pop_front on an empty
    // deque are undefined.
    int readKey() override {
        int key = keys_.front();
        keys_.pop_front();
        return key;
    }
    // Each write becomes an entry of its own, copied from the view, so tests can count reprints as
    // well as compare text.
    void write(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;

private:
    std::deque<int> keys_;
};

// Binds the song like a device would, without a card: the loop only needs the Player state.
class CardlessDevice : public SoundDevice {
public:
    void shutdown() override {}
    void serviceInterrupt() override {}
    // Logs the call before returning, so a failed prepare still shows in the log, with the extra
    // value it was given.
    SoundError prepareSong(Song&, int32_t extra) override {
        calls += "prepare(" + std::to_string(extra) + ") ";
        return prepareResult;
    }
    SoundError uploadSample(Sample&) override { return SND_OK; }
    SoundError open(int32_t, int32_t) override { return SND_OK; }
    void playSample(int32_t, int32_t, Sample&) override {}
    // Playing through Player sets up the global player state that the key loop works on.
    void startSong(Song& song) override {
        calls += "start ";
        Player::play(song);
    }
    void stopSong(Song& song) override {
        calls += "stop ";
        song.stop();
    }
    void stopVoice(int32_t) override {}
    // The log entry has no trailing space because freeing is expected as the last call.
    SoundError freeSong(Song&) override {
        calls += "free";
        return SND_OK;
    }
    std::string calls;
    SoundError prepareResult = SND_OK;
};

// Holds copies of everything a test checks, because the song, console and device are gone once
// play returns.
struct LoopRun {
    std::vector<std::string> lines;
    std::string calls;
    int songVolume;
    int playerVolume;
};

// Plays a 3-position song at master volume `volume`, feeds the keys, ends when they run out.
LoopRun play(int volume, std::vector<int> keys) {
    Loaded loaded = loadMod(ModWriter(4).orders({0, 0, 0}));
    loaded.song->masterVolume = volume;
    ScriptedConsole console(std::move(keys));
    CardlessDevice device;
    PlaybackHooks hooks;
    // The hook is asked after a pass, so the last key is still handled before the empty queue ends
    // the loop.
    hooks.keepRunning = [&] { return console.keyWaiting(); };
    testing::internal::CaptureStdout();
    runPlayback(device, *loaded.song, console, 0, hooks);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Use +/- to control master volume\n\n");
    return {console.lines, device.calls, loaded.song->masterVolume, int(player.masterVolume)};
}

TEST(KeyLoop, VolumeKeysClampAndReprintOnlyOnChange) {
    // From 250, five keys reach 255 and the last two change nothing, so there are six lines: the
    // first status and five changes.
    LoopRun up = play(250, {'+', '+', '+', '+', '+', '+', '+'});
    EXPECT_EQ(up.lines,
              (std::vector<std::string>{"MVOL: 250 SP: 000/003\r", "MVOL: 251 SP: 000/003\r",
                                        "MVOL: 252 SP: 000/003\r", "MVOL: 253 SP: 000/003\r",
                                        "MVOL: 254 SP: 000/003\r", "MVOL: 255 SP: 000/003\r"}));
    EXPECT_EQ(up.songVolume, 255);
    EXPECT_EQ(up.playerVolume, 255);
    EXPECT_EQ(up.calls, "prepare(0) start stop free");

    // The first key takes 1 to 0 and the other two must not go below it.
    LoopRun down = play(1, {'-', '-', '-'});
    EXPECT_EQ(down.lines.back(), "MVOL: 000 SP: 000/003\r");
    EXPECT_EQ(down.songVolume, 0);
}

TEST(KeyLoop, ArrowsStepThePositionAndEscEnds) {
    // Arrow keys arrive as this prefix followed by a code: 75 for left, which is also 'K', and 77
    // for right, which is also 'M'.
    constexpr int P = 0xE0;
    // Left at position 0 changes nothing, so no second line is printed.
    LoopRun left = play(64, {P, 75, 'x'});
    EXPECT_EQ(left.lines, (std::vector<std::string>{"MVOL: 064 SP: 000/003\r"}));

    // The codes also work without the prefix: the position goes 1, 2, 3 and back to 2, and 3
    // equals the song length, so one past the last order can be reached.
    LoopRun right = play(64, {P, 77, 'M', 'M', 'K', 'x'});
    EXPECT_EQ(right.lines,
              (std::vector<std::string>{"MVOL: 064 SP: 000/003\r", "MVOL: 064 SP: 001/003\r",
                                        "MVOL: 064 SP: 002/003\r", "MVOL: 064 SP: 003/003\r",
                                        "MVOL: 064 SP: 002/003\r"}));
    // only + and - touch the master volume
    EXPECT_EQ(right.playerVolume, 64);

    // Esc ends the loop at once, although two keys are waiting and the hook would let it go on.
    LoopRun esc = play(64, {27, '+', '+'});
    EXPECT_EQ(esc.lines.size(), 1u);
    EXPECT_EQ(esc.songVolume, 64);
}

TEST(KeyLoop, LastVolumeKeyIsReappliedOverTheSongsOwnChanges) {
    Loaded loaded = loadMod(ModWriter(4).orders({0}));
    loaded.song->masterVolume = 100;
    ScriptedConsole console({'+'});
    CardlessDevice device;
    int passes = 0;
    PlaybackHooks hooks;
    // a master-volume effect of the song between passes is undone on the next pass
    hooks.keepRunning = [&] {
        player.masterVolume = 7;
        return ++passes < 3;
    };
    testing::internal::CaptureStdout();
    runPlayback(device, *loaded.song, console, 0, hooks);
    testing::internal::GetCapturedStdout();
    // The hook writes 7 to the player only, so the song's own field keeps 100 + 1 from the single
    // key.
    EXPECT_EQ(loaded.song->masterVolume, 101);
    EXPECT_EQ(int(player.masterVolume), 7); // set after the last pass's re-apply
    EXPECT_EQ(passes, 3);
}

TEST(KeyLoop, FailedPreparePrintsItsMessageAndPlaysNothing) {
    Loaded loaded = loadMod(ModWriter(4));
    ScriptedConsole console({'+'});
    CardlessDevice device;
    device.prepareResult = SND_ERR_TOO_MANY_VOICES;
    testing::internal::CaptureStdout();
    // The error is returned as well as printed, and the log ends with prepare: nothing is started,
    // so nothing is stopped or freed.
    EXPECT_EQ(runPlayback(device, *loaded.song, console, 0, {}), SND_ERR_TOO_MANY_VOICES);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Too many voices for audio device\n");
    EXPECT_EQ(device.calls, "prepare(0) ");
    EXPECT_TRUE(console.lines.empty());
}

// How each key ends the loop, or the song's own end when none does.
struct EndingKey {
    std::vector<int> keys;
    PlaybackEnd end;
};

// The fixture adds nothing of its own; it ties the test body to the list of keys and expected
// endings.
class KeyLoopEnds : public ::testing::TestWithParam<EndingKey> {};

TEST_P(KeyLoopEnds, ByTheKeyOrTheSong) {
    Loaded loaded = loadMod(ModWriter(4).orders({0, 0, 0}));
    ScriptedConsole console(GetParam().keys);
    CardlessDevice device;
    PlaybackHooks hooks;
    int passes = 0;
    // The song ends on the tenth pass unless a key ended the loop first.
    hooks.songEnded = [&] { return ++passes >= 10; };
    // Starting from Quit means that the Next, Previous and SongEnded cases pass only if
    // runPlayback writes the result.
    PlaybackEnd end = PlaybackEnd::Quit;
    testing::internal::CaptureStdout();
    runPlayback(device, *loaded.song, console, 0, hooks, &end);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(end, GetParam().end);
    // Every ending, by key or by song, must stop the song and then free it.
    EXPECT_EQ(device.calls, "prepare(0) start stop free");
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyLoopEnds,
                         ::testing::Values(EndingKey{{'q', '+'}, PlaybackEnd::Quit},
                                           EndingKey{{27}, PlaybackEnd::Quit},
                                           EndingKey{{'n'}, PlaybackEnd::Next},
                                           EndingKey{{'+', 'p'}, PlaybackEnd::Previous},
                                           EndingKey{{'x'}, PlaybackEnd::SongEnded},
                                           EndingKey{{}, PlaybackEnd::SongEnded}));

// Space pauses and resumes through the hook; while paused the song's end is not asked for.
TEST(KeyLoop, SpacePausesAndTheEndWaits) {
    Loaded loaded = loadMod(ModWriter(4).orders({0}));
    // One key is read per pass, so the script's positions are the pass numbers: a space on passes
    // 1, 3, 5 and 6 toggles the pause.
    ScriptedConsole console({' ', 'x', ' ', 'x', ' ', ' '});
    CardlessDevice device;
    std::vector<bool> pauses;
    int endAsked = 0;
    PlaybackHooks hooks;
    hooks.pause = [&](bool on) { pauses.push_back(on); };
    // Only the third question answers yes, so the song ends on pass 6.
    hooks.songEnded = [&] { return ++endAsked > 2; };
    PlaybackEnd end = PlaybackEnd::Quit;
    testing::internal::CaptureStdout();
    runPlayback(device, *loaded.song, console, 0, hooks, &end);
    testing::internal::GetCapturedStdout();
    // Paused through passes 1 and 2; asked on 3 and 4; paused on 5; asked again on 6.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(endAsked, 3);
    EXPECT_EQ(end, PlaybackEnd::SongEnded);
}

TEST(KeyLoop, HelpKeysPrintTheKeysAndTheStatusAgain) {
    for (int key : {'h', '?'}) {
        LoopRun run = play(200, {key, 'x'});
        // The help text is the third of five writes, between the first status line and its
        // reprint; the second and fourth writes are not compared.
        ASSERT_EQ(run.lines.size(), 5u) << char(key);
        EXPECT_EQ(run.lines[0], "MVOL: 200 SP: 000/003\r");
        EXPECT_EQ(run.lines[2], KEY_HELP);
        EXPECT_EQ(run.lines[4], "MVOL: 200 SP: 000/003\r");
    }
}

TEST(KeyLoop, LeftArrowStepsDownToZeroAndStays) {
    // Two steps up and two down return to 0, and the fifth key must leave the position there.
    LoopRun run = play(64, {'M', 'M', 'K', 'K', 'K'});
    EXPECT_EQ(run.lines.back(), "MVOL: 064 SP: 000/003\r");
}

// What the keys tell the song's clock and the output: where the arrows moved the position (not
// the left arrow at 0), the seconds [ and ] ask for, each new master volume once.
TEST(KeyLoop, PositionSeekAndVolumeKeysReachTheirHooks) {
    Loaded loaded = loadMod(ModWriter(4).orders({0, 0, 0}));
    loaded.song->masterVolume = 254;
    ScriptedConsole console({']', '[', 'M', 'K', 'K', 0xE0, 77, '+', '+', '-', 'x'});
    CardlessDevice device;
    std::vector<std::string> events;
    PlaybackHooks hooks;
    hooks.keepRunning = [&] { return console.keyWaiting(); };
    hooks.seek = [&](int seconds) { events.push_back("seek " + std::to_string(seconds)); };
    hooks.jumped = [&](int32_t at) { events.push_back("jumped " + std::to_string(at)); };
    hooks.volumeChanged = [&](int v) { events.push_back("volume " + std::to_string(v)); };
    testing::internal::CaptureStdout();
    runPlayback(device, *loaded.song, console, 0, hooks);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(events, (std::vector<std::string>{"seek 10", "seek -10", "jumped 1", "jumped 0",
                                                "jumped 1", "volume 255", "volume 254"}));
}

// Without the keys of song time and files, Space, [, ], n and p reach no hook and end nothing,
// and h lists only the keys that act.
TEST(KeyLoop, WithoutTimeAndFileKeysThoseKeysAreIgnored) {
    Loaded loaded = loadMod(ModWriter(4).orders({0, 0, 0}));
    ScriptedConsole console({' ', '[', ']', 'n', 'p', 'M', 'h', 'x'});
    CardlessDevice device;
    std::vector<std::string> events;
    PlaybackHooks hooks;
    hooks.timeAndFileKeys = false;
    hooks.keepRunning = [&] { return console.keyWaiting(); };
    hooks.seek = [&](int seconds) { events.push_back("seek " + std::to_string(seconds)); };
    hooks.pause = [&](bool on) { events.push_back(on ? "pause" : "resume"); };
    hooks.jumped = [&](int32_t at) { events.push_back("jumped " + std::to_string(at)); };
    PlaybackEnd end = PlaybackEnd::Next;
    testing::internal::CaptureStdout();
    runPlayback(device, *loaded.song, console, 0, hooks, &end);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(events, (std::vector<std::string>{"jumped 1"}));
    EXPECT_EQ(end, PlaybackEnd::Quit);
    ASSERT_GE(console.lines.size(), 4u);
    EXPECT_EQ(console.lines[console.lines.size() - 3], KEY_HELP_BASIC);
}

// Several files in one run print the hint once.
TEST(KeyLoop, TheHintOnceARun) {
    Loaded loaded = loadMod(ModWriter(4).orders({0}));
    CardlessDevice device;
    bool hintShown = false;
    PlaybackHooks hooks;
    hooks.hintShown = &hintShown;
    std::string out;
    for (int file = 0; file < 2; ++file) {
        ScriptedConsole console({'q'});
        testing::internal::CaptureStdout();
        runPlayback(device, *loaded.song, console, 0, hooks);
        out += testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(out, "Use +/- to control master volume\n\n");
    EXPECT_TRUE(hintShown);
}

// In the background the loop writes nothing and prints no hint; in front it shows both.
TEST(KeyLoop, NothingShownUntilInFront) {
    class Background : public ScriptedConsole {
    public:
        using ScriptedConsole::ScriptedConsole;
        bool inFront() override { return ++asked > 3; }
        int asked = 0;
    };
    Loaded loaded = loadMod(ModWriter(4).orders({0}));
    loaded.song->masterVolume = 100;
    Background console(std::vector<int>{});
    CardlessDevice device;
    int passes = 0;
    std::vector<size_t> writes;
    std::string hint;
    PlaybackHooks hooks;
    hooks.keepRunning = [&] {
        writes.push_back(console.lines.size());
        return ++passes < 5;
    };
    testing::internal::CaptureStdout();
    runPlayback(device, *loaded.song, console, 0, hooks);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Use +/- to control master volume\n\n");
    // Asked before the start and on passes 1 and 2: in the background; in front from pass 3.
    EXPECT_EQ(writes, (std::vector<size_t>{0, 0, 1, 1, 1}));
    EXPECT_EQ(console.lines, (std::vector<std::string>{"MVOL: 100 SP: 000/001\r"}));
}

} // namespace
} // namespace gf1::test
