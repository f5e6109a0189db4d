// The platform services the driver runs on: the same driver code on a real PC and on the
// software machine, only these bindings differ.
#pragma once

#include "platform/Environment.h"
#include "platform/InterruptFlag.h"
#include "platform/InterruptVectors.h"
#include "platform/PortIo.h"

namespace gf1 {

struct Platform {
    PortIo& ports;
    InterruptFlag& interrupts;
    InterruptVectors& vectors;
    const Environment& environment;
};

} // namespace gf1
