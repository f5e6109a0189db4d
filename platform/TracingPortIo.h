// A port layer that records every access it passes on: the tool the driver's tests compare against.
#pragma once

#include "platform/InterruptFlag.h"
#include "platform/PortIo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace gf1 {

enum class PortDirection : uint8_t { in, out };

struct PortAccess {
    uint64_t frame = 0; // from the frame source; 0 without one
    uint16_t port = 0;
    uint8_t width = 8; // 8 or 16
    uint16_t value = 0;
    PortDirection direction = PortDirection::out;
    bool interruptsEnabled = false; // the interrupt flag at the moment of the access

    bool operator==(const PortAccess&) const = default;
};

// Decorates any PortIo. A write is recorded before it reaches the inner layer, so the accesses
// of an interrupt it triggers come after it; a read is recorded once its value is known.
// Recording is locked, so accesses from an audio thread and the foreground may mix.
class TracingPortIo : public PortIo {
public:
    using FrameSource = std::function<uint64_t()>;

    TracingPortIo(PortIo& inner, const InterruptFlag& flag, FrameSource frameSource = {});

    uint8_t in8(uint16_t port) override;
    uint16_t in16(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    void out16(uint16_t port, uint16_t value) override;

    // A copy of what has been recorded so far.
    std::vector<PortAccess> accesses() const;
    // Hands the record over and starts a new one.
    std::vector<PortAccess> take();
    void clear();
    size_t size() const;
    // Recording can be paused, e.g. while a test sets up the card through the same layer.
    void setRecording(bool on);

private:
    void record(uint16_t port, uint8_t width, uint16_t value, PortDirection direction);

    PortIo& inner_;
    const InterruptFlag& flag_;
    FrameSource frameSource_;
    mutable std::mutex mutex_;
    std::vector<PortAccess> accesses_;
    bool recording_ = true;
};

} // namespace gf1
