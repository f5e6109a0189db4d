// The GF1 voice engine one frame at a time, written as plainly as the register descriptions read
// and with the integer volume law: what the block renderer and each of its kernel sets are checked
// against.
#pragma once

#include "emu/gf1/Voice.h"

#include <cstdint>

namespace gf1::test {

// One frame of the voice: its sample at the current position and volume added into left and
// right, then the position's step and end test, then the volume ramp's step. `memory` is the
// card memory with its guard byte (CardMemory::data()).
void stepVoiceFrame(Voice& voice, const uint8_t* memory, int32_t& left, int32_t& right);

} // namespace gf1::test
