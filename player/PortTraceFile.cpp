// The port trace written while the song plays.
#include "player/PortTraceFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace gf1 {

std::string formatPortAccess(const PortAccess& access) {
    char line[64];
    std::snprintf(line, sizeof line, "%llu 0x%03x %d 0x%0*x %s IF=%d",
                  static_cast<unsigned long long>(access.frame), unsigned(access.port),
                  int(access.width), access.width == 16 ? 4 : 2, unsigned(access.value),
                  access.direction == PortDirection::in ? "in" : "out",
                  access.interruptsEnabled ? 1 : 0);
    return line;
}

PortTraceFile::PortTraceFile(PortIo& inner, const InterruptFlag& flag, Machine& machine)
    : tracing_(inner, flag, [&machine] { return machine.frame(); }) {
    tracing_.setRecording(false); // nothing is kept until there is a file to write it to
}

bool PortTraceFile::open(const std::string& path, bool append, std::string& error) {
    out_ = std::fopen(path.c_str(), append ? "a" : "w");
    if (out_ == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    std::fputs("# frame port width value direction interrupt-flag\n", out_);
    tracing_.setRecording(true);
    drainer_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            drain();
            lock.lock();
        }
    });
    return true;
}

PortTraceFile::~PortTraceFile() {
    if (out_ == nullptr) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    drainer_.join();
    drain();
    std::fclose(out_);
}

void PortTraceFile::drain() {
    std::vector<PortAccess> accesses = tracing_.take();
    for (const PortAccess& access : accesses) {
        std::fputs(formatPortAccess(access).c_str(), out_);
        std::fputc('\n', out_);
    }
}

} // namespace gf1
