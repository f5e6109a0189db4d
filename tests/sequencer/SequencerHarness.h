// Plays a fixture on the Player tick by tick and records what the tests compare.
#pragma once

#include "sequencer/Player.h"
#include "support/LoadSong.h"

#include <functional>
#include <vector>

namespace gf1::test {

// The in-memory note code of note column n (0..59).
constexpr uint8_t noteCode(int n) {
    return uint8_t(2 * (n + 1));
}

// A loaded fixture bound to the Player for the test's lifetime.
class Playing {
public:
    explicit Playing(Loaded loaded);
    explicit Playing(const ModWriter& mod) : Playing(loadMod(mod)) {}
    explicit Playing(const DsmWriter& dsm) : Playing(loadDsm(dsm)) {}
    ~Playing();
    Playing(const Playing&) = delete;
    Playing& operator=(const Playing&) = delete;

    Song& song() { return *loaded_.song; }
    Channel& channel(int i) { return player.channels[i]; }

    // Runs n ticks. The first row is read by the sixth tick after play.
    void tick(int n = 1);
    void tickToFirstRow() { tick(6); }
    // The next tick reads row 0: what record() takes then is row 0's ticks 0, 1, ...
    void tickBeforeFirstRow() { tick(5); }
    // Runs n ticks and takes probe() after each.
    std::vector<int> record(int n, const std::function<int()>& probe);
    // Runs n ticks and notes after each whether channel i was triggered, clearing the flag as
    // the voice update does when it starts the note.
    std::vector<int> recordTriggers(int i, int n);
    // Runs ticks until `rows` more rows have been read; returns (position, row) of each.
    std::vector<std::pair<int, int>> readRows(int rows);

private:
    Loaded loaded_;
};

} // namespace gf1::test
