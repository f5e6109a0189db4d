// The stop flag and its signal handlers.
#include "platform/StopSignals.h"

#include <atomic>
#include <csignal>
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
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool stopRequested() {
    return requested.load(std::memory_order_relaxed) != 0;
}

int stopSignal() {
    return requested.load(std::memory_order_relaxed);
}

} // namespace gf1
