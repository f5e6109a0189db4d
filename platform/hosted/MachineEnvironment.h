// The environment of a PC with the software card: ULTRASND describes the machine's card (none
// when no card is fitted) unless the process sets it; every other variable comes from the process.
#pragma once

#include "emu/Machine.h"
#include "platform/Environment.h"

namespace gf1 {

class MachineEnvironment : public Environment {
public:
    explicit MachineEnvironment(const Machine& machine) : machine_(machine) {}
    std::optional<std::string> get(const char* name) const override;

private:
    const Machine& machine_;
    ProcessEnvironment process_;
};

} // namespace gf1
