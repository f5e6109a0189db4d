// --trace-ports: every port access of the driver as a line of text, for GUS programmers.
#pragma once

#include "emu/Machine.h"
#include "platform/TracingPortIo.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace gf1 {

// "FRAME PORT WIDTH VALUE in|out IF=0|1": the card frame of the access, the port and value in
// hexadecimal, the width in bits, and the interrupt flag at that moment.
std::string formatPortAccess(const PortAccess& access);

// Passes accesses on to the machine's ports and writes them to a file as they come; a thread
// empties the record now and then, so a long song needs no memory for its whole trace.
class PortTraceFile {
public:
    PortTraceFile(PortIo& inner, const InterruptFlag& flag, Machine& machine);
    ~PortTraceFile(); // writes what is left and closes the file
    PortTraceFile(const PortTraceFile&) = delete;
    PortTraceFile& operator=(const PortTraceFile&) = delete;

    // False with the reason in `error` when the file can't be written. `append`: after what
    // the file holds (the later songs of one run, each from its own header line and frame 0),
    // else from empty.
    bool open(const std::string& path, bool append, std::string& error);
    PortIo& ports() { return tracing_; }

private:
    void drain();

    TracingPortIo tracing_;
    std::FILE* out_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread drainer_;
};

} // namespace gf1
