// The foreground's writes while the audio thread ticks: arrow keys, master volume, status line.
#include "SequencerHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace gf1::test {
namespace {

// A song that keeps every channel busy, master-volume effects included, so the tick touches
// the shared fields from its side as well.
DsmWriter busySong() {
    DsmWriter dsm(8, 2);
    dsm.orders({0, 1, 0, 1});
    dsm.sample(1, {.data = {0, 0}, .volume = 50});
    dsm.sample(2, {.data = {0, 0}, .finetune = 3, .volume = 30});
    for (int pattern = 0; pattern < 2; ++pattern) {
        for (int row = 0; row < 64; ++row) {
            uint8_t note = noteCode((row * 7 + pattern) % 60);
            dsm.cell(pattern, row, 0, {1, note, 0x00, 0x37});
            dsm.cell(pattern, row, 1, {2, note, 0x04, 0x48});
            dsm.cell(pattern, row, 2, {0, 0, 0x0A, 0x21});
            dsm.cell(pattern, row, 3, {1, note, 0x07, 0x33});
            dsm.cell(pattern, row, 4, {0, 0, uint8_t(0x1C + row % 3), uint8_t(row * 4)});
            dsm.cell(pattern, row, 5, {2, note, 0x03, 0x08});
            dsm.cell(pattern, row, 6, {0, 0, 0x0E, uint8_t(0x90 | (row % 4))});
            dsm.cell(pattern, row, 7, {0, 0, 0x0F, uint8_t(1 + row % 4)});
        }
    }
    return dsm;
}

TEST(SequencerThreads, ForegroundWritesWhileTicksRun) {
    Playing playing(busySong());
    Song& song = playing.song();
    std::atomic<bool> done{false};

    std::thread audio([&] {
        for (int k = 0; k < 200000; ++k) {
            Player::tick();
            for (int i = 0; i < player.channelCount; ++i)
                player.channels[i].trigger = 0; // the voice update's part, on the same thread
        }
        done = true;
    });

    int64_t shown = 0;
    for (int k = 0; !done; ++k) {
        // Right arrow, left arrow, and the volume keys, as the keyboard loop writes them.
        if (k % 3 == 0) {
            player.row = 0;
            player.position = player.position + 1;
        } else if (k % 3 == 1 && player.position != 0) {
            player.row = 0;
            player.position = player.position - 1;
        }
        song.setMasterVolume(k % 300);
        player.masterVolume = k % 256;
        shown += player.position + player.songLength; // the status line reads these
    }
    audio.join();

    EXPECT_GT(shown, 0);
    EXPECT_GE(int(player.masterVolume), 0);
    EXPECT_LE(int(player.masterVolume), 255);
    EXPECT_LE(song.getMasterVolume(), 255);
    // However far the arrows moved it, the next row read brings the position back into the song.
    playing.readRows(1);
    EXPECT_GE(player.lastRead.position, 0);
    EXPECT_LT(player.lastRead.position, 4);
}

} // namespace
} // namespace gf1::test
