// Records every port access passed on to the inner port layer.
#include "platform/TracingPortIo.h"

#include <utility>

namespace gf1 {

// Passes port accesses to the wrapped layer and logs what went through. The four access methods
// share record, and one mutex guards both the list and the recording switch. The inner layer is
// called with that mutex free, so an access made from within it can be logged too. Both references
// must outlive this object.
TracingPortIo::TracingPortIo(PortIo& inner, const InterruptFlag& flag, FrameSource frameSource)
    : inner_(inner), flag_(flag), frameSource_(std::move(frameSource)) {}

uint8_t TracingPortIo::in8(uint16_t port) {
    uint8_t value = inner_.in8(port);
    record(port, 8, value, PortDirection::in);
    return value;
}

uint16_t TracingPortIo::in16(uint16_t port) {
    uint16_t value = inner_.in16(port);
    record(port, 16, value, PortDirection::in);
    return value;
}

void TracingPortIo::out8(uint16_t port, uint8_t value) {
    record(port, 8, value, PortDirection::out);
    inner_.out8(port, value);
}

void TracingPortIo::out16(uint16_t port, uint16_t value) {
    record(port, 16, value, PortDirection::out);
    inner_.out16(port, value);
}

std::vector<PortAccess> TracingPortIo::accesses() const {
    std::lock_guard lock(mutex_);
    return accesses_;
}

std::vector<PortAccess> TracingPortIo::take() {
    std::lock_guard lock(mutex_);
    // The swap happens under the lock, so a concurrent access lands either in the returned list or
    // in the new one.
    return std::exchange(accesses_, {});
}

void TracingPortIo::clear() {
    std::lock_guard lock(mutex_);
    accesses_.clear();
}

size_t TracingPortIo::size() const {
    std::lock_guard lock(mutex_);
    return accesses_.size();
}

void TracingPortIo::setRecording(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
}

void TracingPortIo::record(uint16_t port, uint8_t width, uint16_t value, PortDirection direction) {
    // Sampled outside the lock: the frame source may itself take the machine's locks.
    PortAccess access{
        frameSource_ ? frameSource_() : 0, port, width, value, direction, flag_.enabled()};
    // Entries stand in the order in which threads get this lock, which may differ from the order
    // of their samples.
    std::lock_guard lock(mutex_);
    if (recording_) accesses_.push_back(access);
}

} // namespace gf1
