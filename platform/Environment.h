// Reading the program's environment variables.
#pragma once

#include <optional>
#include <string>

namespace gf1 {

class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> get(const char* name) const = 0;
};

// The process environment (getenv).
class ProcessEnvironment : public Environment {
public:
    std::optional<std::string> get(const char* name) const override;
};

} // namespace gf1
