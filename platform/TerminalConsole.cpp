// Raw terminal input with poll(), so the key test never waits.
#include "platform/TerminalConsole.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace gf1 {

namespace {

// The modes the suspend handler puts back and takes again; one raw console at a time.
struct termios suspendSaved {};
struct termios suspendRaw {};
std::atomic<bool> rawHeld{false};
std::atomic<bool> rawPending{false}; // gone on in the background: raw mode once in front again
std::atomic<unsigned> resumeCount{0};

bool inForeground() {
    return ::tcgetpgrp(0) == ::getpgrp();
}

extern "C" void onSuspend(int) {
    const int savedErrno = errno;
    if (rawHeld.load()) ::tcsetattr(0, TCSANOW, &suspendSaved);
    // Stop for real: the default action, with the signal let through for it.
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);
    // Here again after SIGCONT.
    struct sigaction again {};
    again.sa_handler = onSuspend;
    sigemptyset(&again.sa_mask);
    ::sigaction(SIGTSTP, &again, nullptr);
    if (rawHeld.load()) {
        if (inForeground())
            ::tcsetattr(0, TCSANOW, &suspendRaw);
        else
            rawPending.store(true);
    }
    resumeCount.fetch_add(1);
    errno = savedErrno;
}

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
        if (raw_) {
            suspendSaved = saved_;
            suspendRaw = raw;
            rawHeld.store(true);
            struct sigaction action {};
            action.sa_handler = onSuspend;
            sigemptyset(&action.sa_mask);
            ::sigaction(SIGTSTP, &action, nullptr);
        }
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
    if (raw_) {
        ::signal(SIGTSTP, SIG_DFL);
        rawHeld.store(false);
        rawPending.store(false);
        ::tcsetattr(0, TCSANOW, &saved_);
    }
    raw_ = false;
}

bool TerminalConsole::writesToTerminal() const {
    return ::isatty(outFd_) == 1;
}

unsigned TerminalConsole::resumes() {
    return resumeCount.load();
}

void TerminalConsole::pump() {
    if (rawPending.load() && inForeground() && rawPending.exchange(false))
        ::tcsetattr(0, TCSANOW, &suspendRaw);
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
