// Small modules built in code that start the fuzzers off on every path of the loaders, and real
// modules made small enough for the device target.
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
std::vector<Seed> s3mSeeds();
std::vector<Seed> stkSeeds(); // 15-sample MODs
std::vector<Seed> xmSeeds();  // in XmSeeds.cpp
std::vector<Seed> itSeeds();  // in ItSeeds.cpp
// Modules for the device target: more rows in its short play, 16-bit voices from the start.
std::vector<Seed> deviceSeeds();

// A MOD file with every sample cut to at most `maxSampleBytes` and its loop cut with it: the
// patterns and effects of a real module in an input that uploads in a moment. Empty when the
// tag is not one of the usual 4, 6 and 8 channel tags or the file is shorter than its header.
std::vector<uint8_t> withShortSamples(const std::vector<uint8_t>& mod, uint32_t maxSampleBytes);
inline constexpr uint32_t CORPUS_SEED_SAMPLE_BYTES = 256; // the device target's corpus seeds

// The same for an XM file: every sample cut to at most `maxSampleBytes` (loops with it), so
// that a real module's header, patterns and instruments fit the loader target's inputs. Empty
// when the file's structure can't be followed to its end.
std::vector<uint8_t> xmWithShortSamples(const std::vector<uint8_t>& xm, uint32_t maxSampleBytes);

// The same for an IT file: every sample cut to at most `maxFrames` frames per channel (loops
// with it; compressed samples decoded and coded again), every block laid out anew. Empty when
// the file's structure can't be followed.
std::vector<uint8_t> itWithShortSamples(const std::vector<uint8_t>& it, uint32_t maxFrames);
// Frames per sample channel of the IT loader's corpus seeds: short enough that the test data's
// largest pattern set still fits the target's 64 KB inputs.
inline constexpr uint32_t IT_SEED_SAMPLE_FRAMES = 64;

} // namespace gf1
