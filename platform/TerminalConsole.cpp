// Raw terminal input with poll(), so the key test never waits.
#include "platform/TerminalConsole.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace gf1 {

namespace {

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TerminalConsole::TerminalConsole() {
    if (::isatty(0) && ::tcgetattr(0, &saved_) == 0) {
        struct termios raw = saved_;
        // No line editing and no echo; signals stay on so Ctrl-C still ends the program.
        raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        raw_ = ::tcsetattr(0, TCSANOW, &raw) == 0;
    }
    if (!::isatty(1)) {
        int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (tty >= 0) {
            outFd_ = tty;
            ownsOut_ = true;
        }
    }
}

TerminalConsole::~TerminalConsole() {
    restore();
    if (ownsOut_) ::close(outFd_);
}

void TerminalConsole::restore() {
    if (raw_) ::tcsetattr(0, TCSANOW, &saved_);
    raw_ = false;
}

void TerminalConsole::pump() {
    if (inputEnded_) return;
    for (;;) {
        struct pollfd in = {0, POLLIN, 0};
        if (::poll(&in, 1, 0) <= 0 || !(in.revents & (POLLIN | POLLHUP))) break;
        uint8_t bytes[64];
        ssize_t got = ::read(0, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (got <= 0) {
            // End of input: the song plays on until a signal ends it.
            decoder_.finish();
            inputEnded_ = true;
            return;
        }
        decoder_.feed(bytes, int(got), nowMs());
    }
    decoder_.flush(nowMs());
}

bool TerminalConsole::keyWaiting() {
    if (!decoder_.hasKey()) pump();
    return decoder_.hasKey();
}

int TerminalConsole::readKey() {
    if (!decoder_.hasKey()) pump();
    return decoder_.nextKey();
}

void TerminalConsole::write(std::string_view text) {
    while (!text.empty()) {
        ssize_t done = ::write(outFd_, text.data(), text.size());
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        text.remove_prefix(size_t(done));
    }
}

} // namespace gf1
