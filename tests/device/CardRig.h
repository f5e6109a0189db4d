// A GusDevice on the software machine, with every port access of the driver traced.
#pragma once

#include "device/gus/GusDevice.h"
#include "emu/CardConfig.h"
#include "emu/gf1/Voice.h"
#include "platform/Environment.h"
#include "platform/TracingPortIo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gf1::test {

// An environment whose variables a test states.
class TestEnvironment : public Environment {
public:
    std::optional<std::string> get(const char* name) const override;
    void set(const std::string& name, const std::string& value) { values_[name] = value; }
    void unset(const std::string& name) { values_.erase(name); }

private:
    std::map<std::string, std::string> values_;
};

// Passes vector calls on to the machine and counts them, for the tests of line 0.
class CountingVectors : public InterruptVectors {
public:
    explicit CountingVectors(InterruptVectors& inner) : inner_(inner) {}
    FarPointer getVector(uint8_t vector) override;
    void setVector(uint8_t vector, FarPointer handler) override;
    int gets = 0;
    int sets = 0;

private:
    InterruptVectors& inner_;
};

// Something to put between the trace and the machine's ports (used for one scripted test).
using PortWrapper = std::function<std::unique_ptr<PortIo>(PortIo& machinePorts)>;

class CardRig {
public:
    // ULTRASND as the card's setup program writes it (ultrasndFor).
    explicit CardRig(CardConfig card = {}, PortWrapper wrap = {});
    // ULTRASND as a test states it; none when nullopt.
    CardRig(CardConfig card, std::optional<std::string> ultrasnd, PortWrapper wrap = {});
    ~CardRig();
    CardRig(const CardRig&) = delete;
    CardRig& operator=(const CardRig&) = delete;

    GusDevice& device() { return *device_; }
    // Destroys the device early (its destructor's port accesses land in the trace).
    void destroyDevice() { device_.reset(); }
    TracingPortIo& trace() { return *trace_; }
    TestEnvironment& environment() { return environment_; }
    CountingVectors& vectors() { return *vectors_; }
    InterruptFlag& interrupts();
    const Platform& platform() const { return *platform_; }

    // The card's memory as the card holds it, without a port access.
    uint8_t cardByte(uint32_t address) const;
    void setCardByte(uint32_t address, uint8_t value);
    // Makes the card's upper addresses wrap onto its fitted memory (a board that aliases).
    void setMemoryWraps(bool wraps);
    // Makes the card keep presenting these voices' IRQ reports (bit n: voice n) however often
    // they are read.
    void holdVoiceReports(uint32_t voiceMask);
    // The routine standing on a vector of the machine.
    InterruptRoutine vectorRoutine(uint8_t vector) const;
    // The byte the machine's interrupt controllers hold as mask (0x21 or 0xA1).
    uint8_t picMask(uint16_t dataPort) const;
    // A voice as the card holds it (volume, ramp, position), without a port access.
    const Voice& cardVoice(uint32_t voice) const;
    // The active-voice count the card runs with.
    uint32_t activeVoices() const;

    // Offline running: renders frames of the card, delivering interrupts on their frames.
    // Returns interleaved stereo samples.
    std::vector<int16_t> run(uint64_t frames);
    uint64_t frame() const;
    double frameRateHz() const;

private:
    struct Machine;
    std::unique_ptr<Machine> machine_;
    TestEnvironment environment_;
    std::unique_ptr<PortIo> wrapper_;
    std::unique_ptr<TracingPortIo> trace_;
    std::unique_ptr<CountingVectors> vectors_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<GusDevice> device_;
};

} // namespace gf1::test
