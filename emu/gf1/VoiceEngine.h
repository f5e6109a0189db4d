// The wave and ramp engine of one voice: block rendering between events. The tests hold the
// frame-by-frame rules it is checked against.
#pragma once

#include "emu/gf1/Voice.h"

#include <cstdint>

namespace gf1 {

inline constexpr uint32_t RENDER_BLOCK_FRAMES = 1024;

// Work space of the block renderer, owned by the chip so that rendering never allocates.
struct VoiceScratch {
    // Room for the up to seven frames a fetch may compute past its run (they are recomputed).
    alignas(64) int16_t samples[RENDER_BLOCK_FRAMES + 8];
};

// Renders `frames` (at most RENDER_BLOCK_FRAMES) frames of the voice, adds them into the
// accumulators and leaves the voice as the chip would after those frames. `memory` is the card
// memory with its guard byte (CardMemory::data()).
void renderVoice(Voice& voice, const uint8_t* memory, uint32_t frames, VoiceScratch& scratch,
                 int32_t* left, int32_t* right);

// The first frame, counted from 1, within `limit` frames at which the voice's end test fires
// (for a halted voice: 1 if its position is beyond its limit); 0 if none.
uint32_t framesToWaveEnd(const Voice& voice, uint32_t limit);

// The first frame within `limit` frames at which the voice's volume ramp reaches its end; 0 if
// none or the ramp is halted.
uint32_t framesToRampEnd(const Voice& voice, uint32_t limit);

// The interpolated sample under the current position, before the volume.
int32_t sampleAt(const Voice& voice, const uint8_t* memory);

// One ramp step (the end test and its loop, bidirectional and stop rules).
void rampStep(Voice& voice);

} // namespace gf1
