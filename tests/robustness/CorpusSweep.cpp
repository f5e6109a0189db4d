#include "CorpusSweep.h"

#include <algorithm>
#include <cstdio>

namespace gf1::test {

namespace {

std::string outcomes(const std::map<SoundError, size_t>& counts) {
    std::string text;
    for (const auto& [code, count] : counts) {
        if (!text.empty()) text += ", ";
        text += code == SND_OK ? "OK" : "code " + std::to_string(code);
        text += " " + std::to_string(count);
    }
    return text;
}

} // namespace

std::vector<size_t> thinnedCuts(std::set<size_t> cuts, const std::set<size_t>& edges, size_t end) {
    std::vector<size_t> inside;
    for (size_t at : edges)
        if (at < end && cuts.count(at) == 0) inside.push_back(at);
    const size_t room = std::min(CUTS_PER_FILE - cuts.size() - 1, inside.size());
    for (size_t i = 0; i < room; ++i)
        cuts.insert(inside[i * inside.size() / room]);
    cuts.insert(end);
    return {cuts.begin(), cuts.end()};
}

void SweepTally::print(const char* format) const {
    std::printf("%s corpus sweep: %zu files, %zu cuts (%s), %zu mutations (%s); %zu songs loaded "
                "and checked\n",
                format, files, cuts, outcomes(cutOutcomes).c_str(), mutations,
                outcomes(mutationOutcomes).c_str(), loaded);
}

} // namespace gf1::test
