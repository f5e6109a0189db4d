// The stop flag and its signal handlers.
#include "platform/StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace gf1 {

namespace {

std::atomic<int> requested{0};

extern "C" void onStopSignal(int signal) {
    requested.store(signal, std::memory_order_relaxed);
}

} // namespace

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the program was started with ignored stays so: nohup's SIGHUP, or SIGINT
        // for a job a shell without job control started in the background.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

bool stopRequested() {
    return requested.load(std::memory_order_relaxed) != 0;
}

int stopSignal() {
    return requested.load(std::memory_order_relaxed);
}

void endByStopSignal() {
    const int signal = stopSignal();
    if (signal == 0) return;
    std::fflush(nullptr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

} // namespace gf1
