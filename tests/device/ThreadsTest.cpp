// The driver with the interrupt on an audio thread, as in live play: the foreground plays and
// stops samples, changes the master volume and stops the song while the ticks run.
#include "CardRig.h"
#include "Songs.h"
#include "TraceText.h"

#include "sequencer/Player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace gf1::test {
namespace {

TEST(Threads, ForegroundCallsWhileTheInterruptRuns) {
    CardRig rig;
    rig.trace().setRecording(false);
    ModWriter writer = toneSong();
    for (int row = 0; row < 64; row += 2)
        writer.cell(0, row, row % 4, 1, 214 + row);
    Loaded loaded = mustLoad(writer);
    ASSERT_EQ(rig.device().prepareSong(*loaded.song, 2), SND_OK);
    Sample extra;
    extra.data = new uint8_t[512]();
    extra.length = 512;
    extra.period = 300;
    extra.volume = 40;
    ASSERT_EQ(rig.device().uploadSample(extra), SND_OK);

    rig.device().startSong(*loaded.song);
    std::atomic<bool> running{true};
    std::thread audio([&] {
        while (running.load())
            rig.run(256);
    });

    const int voice = rig.device().allocVoice();
    ASSERT_GE(voice, 4);
    const uint64_t startFrame = rig.frame();
    // About 20 ticks of song time with the foreground busy on the card throughout.
    int stillRunning = 0;
    for (int i = 0; rig.frame() < startFrame + 20000; ++i) {
        rig.device().playSample(voice, i, extra);
        loaded.song->setMasterVolume(i % 256);
        player.row = i % 64;
        std::this_thread::yield();
        rig.device().stopVoice(voice);
        // Stopped is stopped, whatever the interrupt did meanwhile: the voice reads halted.
        uint8_t control = 0;
        {
            InterruptsOff off(rig.interrupts());
            rig.device().selectVoice(voice);
            control = rig.device().gf1Read8(0x80); // voice control (read)
        }
        if ((control & 0x03) == 0) ++stillRunning;
    }
    EXPECT_EQ(stillRunning, 0);
    // Stop and free while the audio thread keeps rendering (fades may still end): from the stop
    // on, no voice is started, by the ticks or by a fade's end.
    rig.device().stopSong(*loaded.song);
    rig.trace().setRecording(true);
    EXPECT_EQ(rig.device().freeSong(*loaded.song), SND_OK);
    rig.device().releaseVoice(1u << voice);
    const uint64_t stopFrame = rig.frame();
    while (rig.frame() < stopFrame + 20000)
        std::this_thread::yield();
    running = false;
    audio.join();
    EXPECT_GT(rig.frame(), startFrame);
    int starts = 0;
    for (const RegisterWrite& write : writesOf(registerWrites(rig.trace().take()), 0x00))
        if ((write.value & 0x03) == 0) ++starts; // voice control with both halt bits clear
    EXPECT_EQ(starts, 0);
}

} // namespace
} // namespace gf1::test
