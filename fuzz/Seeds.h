// Small modules built in code that start the fuzzers off on every path of the loaders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gf1 {

struct Seed {
    std::string name; // a file name, with the format's extension
    std::vector<uint8_t> bytes;
};

std::vector<Seed> modSeeds();
std::vector<Seed> dsmSeeds();

} // namespace gf1
