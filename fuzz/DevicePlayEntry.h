// The body of the device fuzz target, a plain function so a normal test can replay inputs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gf1 {

// Load the bytes as a MOD, else as a DSM; prepare the song on a fresh software card (of 256 to
// 1024 KB, chosen by the input), play it for about a second of card time with master-volume,
// position and tempo changes between stretches of rendering, stop it and free it. Aborts with
// a message on any broken promise of the device or the sequencer; returns 0.
int fuzzDevicePlay(const uint8_t* data, size_t size);

} // namespace gf1
