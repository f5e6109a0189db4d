// The platform services bound to a software machine: what the driver gets instead of a PC.
#pragma once

#include "emu/Machine.h"
#include "platform/Platform.h"
#include "platform/hosted/MachineEnvironment.h"
#include "platform/hosted/MachineInterrupts.h"
#include "platform/hosted/MachinePorts.h"

namespace gf1 {

class HostedPlatform {
public:
    // ULTRASND from the process if it is set, else the machine's own.
    explicit HostedPlatform(Machine& machine);
    // Any other environment, e.g. one a test fills in.
    HostedPlatform(Machine& machine, const Environment& environment);
    HostedPlatform(const HostedPlatform&) = delete;
    HostedPlatform& operator=(const HostedPlatform&) = delete;

    Platform& platform() { return platform_; }
    Machine& machine() { return machine_; }
    MachinePorts& ports() { return ports_; }
    MachineInterruptFlag& interrupts() { return interrupts_; }
    MachineVectors& vectors() { return vectors_; }

private:
    Machine& machine_;
    MachinePorts ports_;
    MachineInterruptFlag interrupts_;
    MachineVectors vectors_;
    MachineEnvironment machineEnvironment_;
    Platform platform_;
};

} // namespace gf1
