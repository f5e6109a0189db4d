// Turns the bytes a terminal sends into the key codes of a PC keyboard: an arrow key becomes the
// extended-key prefix followed by its scan code, a lone Esc stays 27.
#pragma once

#include <cstdint>
#include <deque>

namespace gf1 {

class KeyDecoder {
public:
    static constexpr int EXTENDED_PREFIX = 0xE0;
    static constexpr int SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_DOWN = 80;

    // Feeds bytes read at time nowMs; complete keys become available at once.
    void feed(const uint8_t* bytes, int count, int64_t nowMs);
    // An Esc with nothing after it for escTimeoutMs is a lone Esc, not the start of a sequence.
    void flush(int64_t nowMs, int64_t escTimeoutMs = 30);
    // At the end of input a pending Esc is a key.
    void finish();

    bool hasKey() const { return !keys_.empty(); }
    int nextKey(); // -1 when none

private:
    void take(uint8_t byte);

    enum class State { Ground, Escape, Csi, Ss3 } state_ = State::Ground;
    int64_t escapeAtMs_ = 0;
    std::deque<int> keys_;
};

} // namespace gf1
