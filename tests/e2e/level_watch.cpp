// Measures key-to-sound delay: reads a live recording (raw s16 stereo on stdin, as parec gives
// it), writes volume keys to the player's input at known moments, and reports when the level
// of the recording changed.
//   level_watch KEY_FIFO RATE_HZ [TRIALS]
// Each trial writes 200 '-' (or 200 '+' to come back), so the level moves by far more than
// the window-to-window jitter of a steady tone.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int KEYS_PER_TRIAL = 200;
constexpr double WINDOW_SECONDS = 0.005;
constexpr double SETTLE_SECONDS = 1.0;  // of sound before the first trial and between trials
constexpr double CHANGE_DB = 6.0;       // a change this large counts as the key's
constexpr double GIVE_UP_SECONDS = 2.0; // a trial with no change by then failed

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double toDb(double rms) {
    return 20 * std::log10(std::max(rms, 1e-9));
}

// The recording, window by window, with the moment each window's last frame arrived.
class Windows {
public:
    explicit Windows(int rateHz)
        : frames_(std::max(1, int(rateHz * WINDOW_SECONDS))), rateHz_(rateHz) {}

    // Reads what is there; false at the end of input.
    bool pull() {
        int16_t buffer[4096];
        ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got <= 0) return false;
        Clock::time_point arrived = Clock::now();
        size_t frames = size_t(got) / 4;
        for (size_t i = 0; i < frames; ++i) {
            double left = buffer[2 * i] / 32768.0, right = buffer[2 * i + 1] / 32768.0;
            sum_ += (left * left + right * right) / 2;
            if (++inWindow_ == frames_) {
                // Frames still behind this one in the read were played later than it.
                double behind = double(frames - 1 - i) / rateHz_;
                levels_.push_back(toDb(std::sqrt(sum_ / frames_)));
                times_.push_back(arrived - std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(behind)));
                sum_ = 0;
                inWindow_ = 0;
            }
        }
        return true;
    }

    size_t count() const { return levels_.size(); }
    double level(size_t i) const { return levels_[i]; }
    Clock::time_point time(size_t i) const { return times_[i]; }

    // The mean level of the last `span` seconds of windows.
    double recentDb(double span) const {
        size_t n = std::min(levels_.size(), size_t(span / WINDOW_SECONDS));
        double power = 0;
        for (size_t i = levels_.size() - n; i < levels_.size(); ++i)
            power += std::pow(10, levels_[i] / 10);
        return n == 0 ? -180 : 10 * std::log10(power / double(n));
    }

private:
    int frames_;
    int rateHz_;
    int inWindow_ = 0;
    double sum_ = 0;
    std::vector<double> levels_;
    std::vector<Clock::time_point> times_;
};

bool readFor(Windows& windows, double span) {
    Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(span));
    while (Clock::now() < until)
        if (!windows.pull()) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: level_watch KEY_FIFO RATE_HZ [TRIALS]\n");
        return 2;
    }
    int keys = ::open(argv[1], O_WRONLY | O_CLOEXEC);
    int rateHz = std::atoi(argv[2]);
    int trials = argc > 3 ? std::atoi(argv[3]) : 6;
    if (keys < 0 || rateHz <= 0 || trials <= 0) {
        std::fprintf(stderr, "level_watch: cannot use %s at %s Hz\n", argv[1], argv[2]);
        return 2;
    }
    Windows windows(rateHz);
    // The recording starts before the player does: wait for the song, then let it settle.
    Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
    while (windows.recentDb(0.1) < -60 && Clock::now() < giveUp)
        if (!windows.pull()) return 1;
    if (!readFor(windows, SETTLE_SECONDS)) return 1;

    std::vector<double> delaysMs;
    for (int trial = 0; trial < trials; ++trial) {
        bool down = trial % 2 == 0;
        double before = windows.recentDb(0.5);
        if (before < -60) {
            std::fprintf(stderr, "level_watch: the recording is silent (%.1f dBFS)\n", before);
            return 1;
        }
        std::string press(KEYS_PER_TRIAL, down ? '-' : '+');
        size_t from = windows.count();
        Clock::time_point sent = Clock::now();
        if (::write(keys, press.data(), press.size()) != ssize_t(press.size())) return 1;

        bool seen = false;
        while (!seen && seconds(Clock::now() - sent) < GIVE_UP_SECONDS) {
            if (!windows.pull()) return 1;
            for (size_t i = from; i < windows.count() && !seen; ++i) {
                if (windows.time(i) < sent) continue;
                double change = windows.level(i) - before;
                if (down ? change < -CHANGE_DB : change > CHANGE_DB) {
                    double ms = seconds(windows.time(i) - sent) * 1000;
                    delaysMs.push_back(ms);
                    std::printf("trial %d: %d '%c' -> level %+.1f dB after %.1f ms\n", trial + 1,
                                KEYS_PER_TRIAL, down ? '-' : '+', change, ms);
                    seen = true;
                }
                from = i + 1;
            }
        }
        if (!seen) {
            std::fprintf(stderr, "level_watch: trial %d: no change within %.1f s\n", trial + 1,
                         GIVE_UP_SECONDS);
            return 1;
        }
        if (!readFor(windows, SETTLE_SECONDS)) return 1;
    }
    std::sort(delaysMs.begin(), delaysMs.end());
    std::printf("key to audible change: median %.1f ms, min %.1f ms, max %.1f ms over %zu trials\n",
                delaysMs[delaysMs.size() / 2], delaysMs.front(), delaysMs.back(), delaysMs.size());
    ::close(keys);
    return 0;
}
