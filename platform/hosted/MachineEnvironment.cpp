// ULTRASND from the software machine, the rest from the process.
#include "platform/hosted/MachineEnvironment.h"

#include <string_view>

namespace gf1 {

std::optional<std::string> MachineEnvironment::get(const char* name) const {
    std::optional<std::string> value = process_.get(name);
    // A PC without the card has no line of its setup program.
    if (!value && std::string_view(name) == "ULTRASND" && machine_.config().fitted)
        return machine_.ultrasnd();
    return value;
}

} // namespace gf1
