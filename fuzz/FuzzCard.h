// A fresh software PC with an UltraSound card, for one fuzz input at a time.
#pragma once

#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/Environment.h"
#include "platform/hosted/HostedPlatform.h"

#include <cstdint>
#include <optional>
#include <string>

namespace gf1 {

// The environment of a PC whose ULTRASND the card's setup program wrote, and nothing else: a
// run doesn't depend on the variables of the process that fuzzes it.
class CardEnvironment : public Environment {
public:
    explicit CardEnvironment(const Machine& machine) : ultrasnd_(machine.ultrasnd()) {}
    std::optional<std::string> get(const char* name) const override;

private:
    std::string ultrasnd_;
};

// Machine, platform and driver, built and torn down in that order.
struct FuzzCard {
    explicit FuzzCard(uint32_t memoryKb);
    FuzzCard(const FuzzCard&) = delete;
    FuzzCard& operator=(const FuzzCard&) = delete;

    Machine machine;
    CardEnvironment environment;
    HostedPlatform hosted;
    GusDevice device;
};

} // namespace gf1
