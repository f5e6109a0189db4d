// The interrupt flag and the interrupt vectors of the software machine.
#pragma once

#include "emu/Machine.h"
#include "platform/InterruptFlag.h"
#include "platform/InterruptVectors.h"

namespace gf1 {

class MachineInterruptFlag final : public InterruptFlag {
public:
    explicit MachineInterruptFlag(Machine& machine) : machine_(machine) {}
    uint32_t saveAndDisable() override { return machine_.saveAndDisableInterrupts(); }
    void restore(uint32_t savedFlags) override { machine_.restoreInterrupts(savedFlags); }
    bool enabled() const override { return machine_.interruptsEnabled(); }

private:
    Machine& machine_;
};

class MachineVectors final : public InterruptVectors {
public:
    explicit MachineVectors(Machine& machine) : machine_(machine) {}
    FarPointer getVector(uint8_t vector) override {
        InterruptVector entry = machine_.getVector(vector);
        return {entry.routine, entry.selector};
    }
    void setVector(uint8_t vector, FarPointer handler) override {
        machine_.setVector(vector, {handler.routine, handler.selector});
    }

private:
    Machine& machine_;
};

} // namespace gf1
