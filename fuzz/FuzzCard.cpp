// The software PC of the device fuzz target.
#include "fuzz/FuzzCard.h"

#include <string_view>

namespace gf1 {

std::optional<std::string> CardEnvironment::get(const char* name) const {
    if (std::string_view(name) == "ULTRASND") return ultrasnd_;
    return std::nullopt;
}

FuzzCard::FuzzCard(uint32_t memoryKb)
    : machine(CardConfig{.memoryKb = memoryKb}), environment(machine), hosted(machine, environment),
      device(hosted.platform()) {}

} // namespace gf1
