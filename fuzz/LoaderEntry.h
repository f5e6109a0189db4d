// The bodies of the loader fuzz targets, plain functions so a normal test can replay inputs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gf1 {

// Load the bytes as a module, check the result code and the loaded model, copy the song and
// compare every byte. Aborts with a message on any broken promise; returns 0.
int fuzzModLoader(const uint8_t* data, size_t size);
int fuzzDsmLoader(const uint8_t* data, size_t size);
int fuzzS3mLoader(const uint8_t* data, size_t size);
int fuzzStkLoader(const uint8_t* data, size_t size);
int fuzzXmLoader(const uint8_t* data, size_t size);
int fuzzItLoader(const uint8_t* data, size_t size);

} // namespace gf1
