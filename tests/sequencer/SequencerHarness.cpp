// Binding a fixture to the Player and recording tick by tick.
#include "SequencerHarness.h"

#include <gtest/gtest.h>

namespace gf1::test {

Playing::Playing(Loaded loaded) : loaded_(std::move(loaded)) {
    EXPECT_EQ(loaded_.result, SND_OK);
    if (loaded_.result == SND_OK) Player::play(*loaded_.song);
}

Playing::~Playing() {
    if (loaded_.song) loaded_.song->stop();
}

void Playing::tick(int n) {
    for (int k = 0; k < n; ++k)
        Player::tick();
}

std::vector<int> Playing::record(int n, const std::function<int()>& probe) {
    std::vector<int> values;
    for (int k = 0; k < n; ++k) {
        Player::tick();
        values.push_back(probe());
    }
    return values;
}

std::vector<int> Playing::recordTriggers(int i, int n) {
    return record(n, [i] {
        int fired = player.channels[i].trigger;
        player.channels[i].trigger = 0;
        return fired;
    });
}

std::vector<std::pair<int, int>> Playing::readRows(int rows) {
    std::vector<std::pair<int, int>> read;
    // Generous bound, so a song that stops reading rows fails instead of hanging.
    for (int guard = 0; int(read.size()) < rows && guard < rows * 32 * 16; ++guard) {
        uint32_t before = player.lastRead.count;
        Player::tick();
        if (player.lastRead.count != before)
            read.emplace_back(player.lastRead.position, player.lastRead.row);
    }
    return read;
}

} // namespace gf1::test
