// Raw terminal input with poll(), so the key test never waits.
#include "platform/TerminalConsole.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace gf1 {

namespace {

// The modes the suspend handler puts back and takes again; one raw console at a time.
struct termios suspendSaved {};
struct termios suspendRaw {};
std::atomic<bool> rawHeld{false}; // a console wants raw mode while it is in front
std::atomic<bool> rawSet{false};  // the terminal is in raw mode now, by us
std::atomic<unsigned> resumeCount{0};
std::atomic<unsigned> windowChanges{0};

bool groupInFront(int fd) {
    return ::tcgetpgrp(fd) == ::getpgrp();
}

// tcsetattr, also from the background: with SIGTTOU blocked the change is made rather than the
// process stopped (it only ever puts the user's own modes back there).
void setModes(const struct termios& modes) {
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &before);
    ::tcsetattr(0, TCSANOW, &modes);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

extern "C" void onSuspend(int) {
    const int savedErrno = errno;
    if (rawSet.exchange(false)) setModes(suspendSaved);
    // Stop for real: the default action, with the signal let through for it.
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);
    // Here again after SIGCONT: in front (fg) raw mode comes back at once; in the background
    // (bg) the key loop takes it once the program is in front.
    struct sigaction again {};
    again.sa_handler = onSuspend;
    sigemptyset(&again.sa_mask);
    ::sigaction(SIGTSTP, &again, nullptr);
    if (rawHeld.load() && groupInFront(0)) {
        ::tcsetattr(0, TCSANOW, &suspendRaw);
        rawSet.store(true);
    }
    resumeCount.fetch_add(1);
    errno = savedErrno;
}

extern "C" void onWindowChange(int) {
    windowChanges.fetch_add(1);
}

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TerminalConsole::TerminalConsole() {
    if (::isatty(0) && ::tcgetattr(0, &saved_) == 0) {
        keysFromTerminal_ = true;
        struct termios raw = saved_;
        // No line editing and no echo; signals stay on so Ctrl-C still ends the program.
        raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        suspendSaved = saved_;
        suspendRaw = raw;
        rawHeld.store(true);
        struct sigaction action {};
        action.sa_handler = onSuspend;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTSTP, &action, nullptr);
    }
    if (!::isatty(1)) {
        int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (tty >= 0) {
            outFd_ = tty;
            ownsOut_ = true;
        }
    }
    if (writesToTerminal()) {
        struct sigaction action {};
        action.sa_handler = onWindowChange;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGWINCH, &action, nullptr);
    }
    wasInFront_ = inFront();
    takeRawInFront();
}

TerminalConsole::~TerminalConsole() {
    restore();
    if (writesToTerminal()) ::signal(SIGWINCH, SIG_DFL);
    if (ownsOut_) ::close(outFd_);
}

void TerminalConsole::takeRawInFront() {
    if (!rawHeld.load() || rawSet.load() || !groupInFront(0)) return;
    ::tcsetattr(0, TCSANOW, &suspendRaw);
    rawSet.store(true);
}

void TerminalConsole::restore() {
    if (!keysFromTerminal_) return;
    ::signal(SIGTSTP, SIG_DFL);
    rawHeld.store(false);
    if (rawSet.exchange(false)) setModes(saved_);
    keysFromTerminal_ = false;
}

bool TerminalConsole::writesToTerminal() const {
    return ::isatty(outFd_) == 1;
}

bool TerminalConsole::inFront() {
    bool front = true;
    if (keysFromTerminal_)
        front = groupInFront(0);
    else if (writesToTerminal())
        front = groupInFront(outFd_);
    if (front && !wasInFront_) ++fronts_;
    wasInFront_ = front;
    return front;
}

unsigned TerminalConsole::redraws() {
    return windowChanges.load() + resumeCount.load() + fronts_;
}

int TerminalConsole::columns() {
    const unsigned changes = windowChanges.load();
    if (changes != columnsAt_) {
        columnsAt_ = changes;
        struct winsize size {};
        columns_ = writesToTerminal() && ::ioctl(outFd_, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    }
    return columns_;
}

unsigned TerminalConsole::resumes() {
    return resumeCount.load();
}

void TerminalConsole::pump() {
    // A read from the terminal in the background would stop the program.
    if (!inFront() && keysFromTerminal_) return;
    takeRawInFront();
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
    // In the background the status would land in the middle of whatever the shell shows.
    if (writesToTerminal() && !inFront()) return;
    while (!text.empty()) {
        ssize_t done = ::write(outFd_, text.data(), text.size());
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        text.remove_prefix(size_t(done));
    }
}

} // namespace gf1
