// The platform services bound to a software machine.
#include "platform/hosted/HostedPlatform.h"

namespace gf1 {

HostedPlatform::HostedPlatform(Machine& machine) : HostedPlatform(machine, machineEnvironment_) {}

HostedPlatform::HostedPlatform(Machine& machine, const Environment& environment)
    : machine_(machine), ports_(machine), interrupts_(machine), vectors_(machine),
      machineEnvironment_(machine), platform_{ports_, interrupts_, vectors_, environment} {}

} // namespace gf1
