// Song time from the row trace: where the arrow keys land in time, and the row [ and ] land on.
#include "player/SongClock.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

// Speed 6 at tempo 125: 20 ms ticks, 120 ms rows, 7.68 s a pattern. Position 1 breaks to row 32
// of position 2, so position 2's row 0 is never played.
TEST(SongClock, PositionsAndRowsInSongTime) {
    ModWriter mod(4);
    mod.orders({0, 1, 2, 3});
    mod.cell(1, 10, 0, 0, 0, 0xD, 0x32); // break to row 32 after row 10
    Loaded loaded = loadMod(mod);
    ASSERT_EQ(loaded.result, SND_OK);
    SongClock clock(*loaded.song);
    ASSERT_TRUE(clock.ends());
    const double row = 0.12, first = 0.12; // MOD reads its first row on the sixth tick
    EXPECT_NEAR(clock.seconds(), first + (64 + 11 + 32 + 64) * row, 1e-9);

    EXPECT_NEAR(*clock.positionStart(0, 4), first, 1e-9);
    EXPECT_NEAR(*clock.positionStart(1, 4), first + 64 * row, 1e-9);
    // Entered at row 32 only: its first row played.
    EXPECT_NEAR(*clock.positionStart(2, 4), first + 75 * row, 1e-9);
    // Past the end the sequencer wraps to the first position.
    EXPECT_NEAR(*clock.positionStart(4, 4), first, 1e-9);

    struct Case {
        double seconds;
        int32_t position, row;
    } cases[] = {
        {0.0, 0, 0},                        // before the first row: the first
        {first + 5 * row + 0.01, 0, 5},     // inside a row
        {*clock.positionStart(1, 4), 1, 0}, // its first instant
        {first + 75 * row + 0.05, 2, 32},   // after the break
        {*clock.positionStart(3, 4), 3, 0}, // the last position
        {1000.0, 3, 63},                    // past the end: the last row
    };
    for (const Case& c : cases) {
        std::optional<RowTime> at = clock.rowAt(c.seconds);
        ASSERT_TRUE(at) << c.seconds;
        EXPECT_EQ(at->position, c.position) << c.seconds;
        EXPECT_EQ(at->row, c.row) << c.seconds;
        EXPECT_LE(at->seconds, std::max(c.seconds, first) + 1e-9) << c.seconds;
    }
}

} // namespace
} // namespace gf1::test
