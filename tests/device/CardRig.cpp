// The driver on the software machine, as the device tests use it.
#include "CardRig.h"

#include "emu/Machine.h"
#include "platform/hosted/HostedPlatform.h"

namespace gf1::test {

std::optional<std::string> TestEnvironment::get(const char* name) const {
    auto it = values_.find(name);
    // A name never set, or since unset, gives nullopt, while a variable set to an empty string
    // still comes back as a string.
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

FarPointer CountingVectors::getVector(uint8_t vector) {
    ++gets;
    return inner_.getVector(vector);
}

void CountingVectors::setVector(uint8_t vector, FarPointer handler) {
    ++sets;
    inner_.setVector(vector, handler);
}

// The machine is declared before the hosted platform because the platform is constructed from it;
// destruction then runs the other way round.
struct CardRig::Machine {
    explicit Machine(const CardConfig& card, const Environment& environment)
        : machine(card), hosted(machine, environment) {}
    gf1::Machine machine;
    HostedPlatform hosted;
};

CardRig::CardRig(CardConfig card, PortWrapper wrap)
    : CardRig(card, ultrasndFor(card), std::move(wrap)) {}

CardRig::CardRig(CardConfig card, std::optional<std::string> ultrasnd, PortWrapper wrap) {
    // Set before the device is constructed below, so the driver sees the variable from its first
    // lookup; nullopt leaves it unset.
    if (ultrasnd) environment_.set("ULTRASND", *ultrasnd);
    machine_ = std::make_unique<Machine>(card, environment_);
    PortIo* ports = &machine_->hosted.ports();
    // The wrapper goes beneath the trace, so the trace records what the driver asked for, whatever
    // the wrapper makes of it.
    if (wrap) {
        wrapper_ = wrap(*ports);
        ports = wrapper_.get();
    }
    gf1::Machine& m = machine_->machine;
    // The lambda keeps a reference to the machine, which stays valid because the machine lives on
    // the heap for as long as the rig.
    trace_ = std::make_unique<TracingPortIo>(*ports, machine_->hosted.interrupts(),
                                             [&m] { return m.frame(); });
    vectors_ = std::make_unique<CountingVectors>(machine_->hosted.vectors());
    platform_ = std::make_unique<Platform>(
        Platform{*trace_, machine_->hosted.interrupts(), *vectors_, environment_});
    device_ = std::make_unique<GusDevice>(*platform_);
}

// The device goes first, since its destructor still accesses ports through the trace; after
// destroyDevice this does nothing.
CardRig::~CardRig() {
    device_.reset();
}

InterruptFlag& CardRig::interrupts() {
    return machine_->hosted.interrupts();
}

uint8_t CardRig::cardByte(uint32_t address) const {
    return machine_->machine.card().chip().memory().read(address);
}

void CardRig::setCardByte(uint32_t address, uint8_t value) {
    machine_->machine.card().chip().memory().write(address, value);
}

// With wrapping on, a 256 KB card shows byte 0 again at 0x40000, to cardByte and setCardByte too.
void CardRig::setMemoryWraps(bool wraps) {
    machine_->machine.card().chip().memory().setWrapping(wraps);
}

void CardRig::holdVoiceReports(uint32_t voiceMask) {
    machine_->machine.card().chip().holdReports(voiceMask);
}

// Asks the machine directly, so the count in CountingVectors stays untouched.
InterruptRoutine CardRig::vectorRoutine(uint8_t vector) const {
    return machine_->machine.getVector(vector).routine;
}

uint8_t CardRig::picMask(uint16_t dataPort) const {
    const InterruptControllers& pics = machine_->machine.interruptControllers();
    // Any port other than 0xA1 reads the master's mask.
    return dataPort == 0xA1 ? pics.slave().mask() : pics.master().mask();
}

const Voice& CardRig::cardVoice(uint32_t voice) const {
    return machine_->machine.card().chip().voice(voice);
}

uint32_t CardRig::activeVoices() const {
    return machine_->machine.card().chip().activeVoices();
}

std::vector<int16_t> CardRig::run(uint64_t frames) {
    // Two samples a frame, left then right: 100 frames return 200 values.
    std::vector<int16_t> samples(size_t(frames) * 2);
    machine_->machine.render(samples.data(), size_t(frames));
    return samples;
}

uint64_t CardRig::frame() const {
    return machine_->machine.frame();
}

double CardRig::frameRateHz() const {
    return machine_->machine.frameRateHz();
}

} // namespace gf1::test
