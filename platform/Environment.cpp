// The process environment as an Environment.
#include "platform/Environment.h"

#include <cstdlib>

namespace gf1 {

std::optional<std::string> ProcessEnvironment::get(const char* name) const {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

} // namespace gf1
