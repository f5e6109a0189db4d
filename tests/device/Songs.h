// Small songs for the driver's tests, built with the fixture writers.
#pragma once

#include "support/LoadSong.h"
#include "support/ModWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gf1::test {

// One cycle of a sine as signed 8-bit samples.
std::vector<uint8_t> sineCycle(size_t length, int amplitude = 120);

// A looped sample of whole sine cycles.
ModSampleData loopedSine(size_t cycleLength = 32, size_t cycles = 1, int volume = 64);

// A 4-channel song whose channel 0 plays sample 1 (a looped sine) at `period` on row 0.
ModWriter toneSong(int period = 428);

// Loads a writer's bytes and insists it loaded.
Loaded mustLoad(const ModWriter& writer);

} // namespace gf1::test
