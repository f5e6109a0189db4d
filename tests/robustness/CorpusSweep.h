// What the XM and IT corpus sweeps share: cuts at a file's edges thinned to a budget, single
// bytes of its fields replaced one after another, and a tally of what the loads gave.
#pragma once

#include "song/SoundError.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gf1::test {

inline constexpr size_t CUTS_PER_FILE = 64;

// The fixed cuts, then the edges before `end` that they lack, thinned evenly to CUTS_PER_FILE
// in all, then `end`: the whole file.
std::vector<size_t> thinnedCuts(std::set<size_t> cuts, const std::set<size_t>& edges, size_t end);

struct SweepField {
    std::string name;
    size_t offset;
};

struct SweepTally {
    size_t files = 0, cuts = 0, mutations = 0, loaded = 0;
    std::map<SoundError, size_t> cutOutcomes, mutationOutcomes;

    // "FORMAT corpus sweep: ..." on standard output.
    void print(const char* format) const;
};

// Each field set in turn to each replacement byte it does not hold already, the file loaded by
// `load(bytes)` (which gives the load's code), and the byte put back.
template <typename Load>
void mutateFields(std::vector<uint8_t>& bytes, const std::vector<SweepField>& fields,
                  SweepTally& tally, Load load) {
    static constexpr uint8_t replacements[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    for (const SweepField& field : fields) {
        for (uint8_t value : replacements) {
            if (field.offset >= bytes.size() || bytes[field.offset] == value) continue;
            SCOPED_TRACE(field.name + " = " + std::to_string(value));
            const uint8_t original = bytes[field.offset];
            bytes[field.offset] = value;
            const SoundError result = load(bytes);
            bytes[field.offset] = original;
            ++tally.mutations;
            ++tally.mutationOutcomes[result];
        }
    }
}

} // namespace gf1::test
