// Escape sequences of the common terminals (xterm, tmux, the Linux console), normal and
// application cursor mode.
#include "platform/KeyDecoder.h"

namespace gf1 {

namespace {

int scanCodeForFinal(uint8_t final) {
    switch (final) {
    case 'A': return KeyDecoder::SCAN_UP;
    case 'B': return KeyDecoder::SCAN_DOWN;
    case 'C': return KeyDecoder::SCAN_RIGHT;
    case 'D': return KeyDecoder::SCAN_LEFT;
    default: return -1;
    }
}

} // namespace

void KeyDecoder::feed(const uint8_t* bytes, int count, int64_t nowMs) {
    for (int i = 0; i < count; ++i) {
        if (state_ == State::Ground && bytes[i] == 27) escapeAtMs_ = nowMs;
        take(bytes[i]);
    }
}

void KeyDecoder::take(uint8_t byte) {
    switch (state_) {
    case State::Ground:
        if (byte == 27)
            state_ = State::Escape;
        else
            keys_.push_back(byte);
        return;
    case State::Escape:
        if (byte == '[') {
            state_ = State::Csi;
        } else if (byte == 'O') {
            state_ = State::Ss3;
        } else {
            // Esc followed by a key that starts no sequence: both are keys (Esc Esc too).
            keys_.push_back(27);
            state_ = State::Ground;
            take(byte);
        }
        return;
    case State::Csi:
    case State::Ss3:
        // Parameters and intermediates run on; the final byte ends the sequence.
        if (byte >= 0x40 && byte <= 0x7E) {
            if (int scan = scanCodeForFinal(byte); scan >= 0) {
                keys_.push_back(EXTENDED_PREFIX);
                keys_.push_back(scan);
            }
            state_ = State::Ground;
        }
        return;
    }
}

void KeyDecoder::flush(int64_t nowMs, int64_t escTimeoutMs) {
    if (state_ == State::Escape && nowMs - escapeAtMs_ >= escTimeoutMs) {
        keys_.push_back(27);
        state_ = State::Ground;
    }
}

void KeyDecoder::finish() {
    if (state_ == State::Escape) keys_.push_back(27);
    state_ = State::Ground;
}

int KeyDecoder::nextKey() {
    if (keys_.empty()) return -1;
    int key = keys_.front();
    keys_.pop_front();
    return key;
}

} // namespace gf1
