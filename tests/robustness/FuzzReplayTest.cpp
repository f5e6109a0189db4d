// Every seed and every kept fault input through the fuzz target bodies, with this build's
// sanitizers: a fault the fuzzer once found stays found. A body aborts with its reason.
#include "fuzz/DevicePlayEntry.h"
#include "fuzz/LoaderEntry.h"
#include "fuzz/Seeds.h"
#include "support/LoadSong.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace gf1::test {
namespace {

using Entry = int (*)(const uint8_t*, size_t);

struct Target {
    const char* name; // also the folder of its kept inputs under fuzz/crashes/
    Entry entry;
};

constexpr Target targets[] = {
    {"fuzz_mod_loader", fuzzModLoader},   {"fuzz_dsm_loader", fuzzDsmLoader},
    {"fuzz_s3m_loader", fuzzS3mLoader},   {"fuzz_stk_loader", fuzzStkLoader},
    {"fuzz_xm_loader", fuzzXmLoader},     {"fuzz_it_loader", fuzzItLoader},
    {"fuzz_device_play", fuzzDevicePlay},
};

void replay(Entry entry, const std::vector<uint8_t>& bytes) {
    entry(bytes.data(), bytes.size());
}

// A seed that doesn't load would start the fuzzer off on the error paths only.
TEST(FuzzReplay, FixtureSeedsLoadAndKeepTheModel) {
    for (const Seed& seed : modSeeds()) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(loadModBytes(seed.bytes).result, SND_OK);
        replay(fuzzModLoader, seed.bytes);
        replay(fuzzDevicePlay, seed.bytes);
    }
    for (const Seed& seed : dsmSeeds()) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(loadDsmBytes(seed.bytes).result, SND_OK);
        replay(fuzzDsmLoader, seed.bytes);
        replay(fuzzDevicePlay, seed.bytes);
    }
    for (const Seed& seed : s3mSeeds()) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(loadS3mBytes(seed.bytes).result, SND_OK);
        replay(fuzzS3mLoader, seed.bytes);
        replay(fuzzDevicePlay, seed.bytes);
    }
    for (const Seed& seed : stkSeeds()) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(loadStkBytes(seed.bytes).result, SND_OK);
        EXPECT_TRUE(StkSong::looksLike(seed.bytes.data(), seed.bytes.size()));
        replay(fuzzStkLoader, seed.bytes);
        replay(fuzzDevicePlay, seed.bytes);
    }
    for (const Seed& seed : deviceSeeds()) {
        SCOPED_TRACE(seed.name);
        const bool dsm = seed.name.ends_with(".dsm");
        EXPECT_EQ((dsm ? loadDsmBytes(seed.bytes) : loadModBytes(seed.bytes)).result, SND_OK);
        replay(fuzzDevicePlay, seed.bytes);
    }
}

// The device target's corpus seeds are the same files with short samples: they must still load.
TEST(FuzzReplay, CorpusSeeds) {
    for (const std::string& path : corpusFiles()) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = readWholeFile(path);
        replay(fuzzModLoader, bytes);
        replay(fuzzDevicePlay, bytes);
        const std::vector<uint8_t> shortened = withShortSamples(bytes, CORPUS_SEED_SAMPLE_BYTES);
        EXPECT_EQ(loadModBytes(shortened).result, SND_OK);
        replay(fuzzDevicePlay, shortened);
    }
    for (const std::string& path : s3mCorpusFiles()) {
        SCOPED_TRACE(path);
        replay(fuzzS3mLoader, readWholeFile(path));
    }
}

TEST(FuzzReplay, XmSeedsLoadAndKeepTheModel) {
    for (const Seed& seed : xmSeeds()) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(loadXmBytes(seed.bytes).result, SND_OK);
        replay(fuzzXmLoader, seed.bytes);
        replay(fuzzDevicePlay, seed.bytes);
    }
    for (const std::string& path : xmCorpusFiles()) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = readWholeFile(path);
        replay(fuzzXmLoader, bytes);
        const std::vector<uint8_t> shortened = xmWithShortSamples(bytes, CORPUS_SEED_SAMPLE_BYTES);
        EXPECT_EQ(loadXmBytes(shortened).result, SND_OK);
        replay(fuzzXmLoader, shortened);
        replay(fuzzDevicePlay, shortened);
    }
}

TEST(FuzzReplay, ItSeedsLoadAndKeepTheModel) {
    for (const Seed& seed : itSeeds()) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(loadItBytes(seed.bytes).result, SND_OK);
        replay(fuzzItLoader, seed.bytes);
    }
    for (const std::string& path : itCorpusFiles()) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = readWholeFile(path);
        replay(fuzzItLoader, bytes);
        const std::vector<uint8_t> shortened = itWithShortSamples(bytes, IT_SEED_SAMPLE_FRAMES);
        EXPECT_LE(shortened.size(), 65536u); // the fuzz target's longest input
        EXPECT_EQ(loadItBytes(shortened).result, SND_OK);
        replay(fuzzItLoader, shortened);
    }
}

// What a kept input must load as: the result code of the target's loader (the device target
// takes the MOD loader's, or the DSM loader's when the MOD loader refuses the bytes).
SoundError loadResult(const std::string& target, const std::vector<uint8_t>& bytes) {
    if (target == "fuzz_dsm_loader") return loadDsmBytes(bytes).result;
    if (target == "fuzz_it_loader") return loadItBytes(bytes).result;
    const SoundError mod = loadModBytes(bytes).result;
    if (target == "fuzz_mod_loader" || mod == SND_OK) return mod;
    return loadDsmBytes(bytes).result;
}

// "load N" from NAME.expect beside the input; -1 when there is none.
SoundError expectedResult(const std::filesystem::path& input) {
    std::filesystem::path expect = input;
    expect += ".expect";
    const std::vector<uint8_t> text = readWholeFile(expect.string());
    const std::string line(text.begin(), text.end());
    int code = -1;
    if (std::sscanf(line.c_str(), "load %d", &code) != 1) return -1;
    return code;
}

TEST(FuzzReplay, KeptInputsOfEveryTarget) {
    std::filesystem::path root = GF1PLAY_FUZZ_DIR "/crashes";
    if (!std::filesystem::exists(root)) return;
    for (const auto& folder : std::filesystem::directory_iterator(root)) {
        if (!folder.is_directory()) continue;
        std::string name = folder.path().filename().string();
        const Target* target = nullptr;
        for (const Target& t : targets)
            if (name == t.name) target = &t;
        // inputs of a target this test doesn't know would silently never run again
        if (target == nullptr) {
            ADD_FAILURE() << "no fuzz body for " << folder.path();
            continue;
        }
        for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
            if (!file.is_regular_file() || file.path().extension() == ".expect") continue;
            SCOPED_TRACE(file.path().string());
            const std::vector<uint8_t> bytes = readWholeFile(file.path().string());
            // Running through without an abort is not enough: the input keeps the result it
            // had when it was kept, so a fix that merely refuses it shows.
            const SoundError expected = expectedResult(file.path());
            if (expected < 0)
                ADD_FAILURE() << "no \"load N\" in " << file.path().string() << ".expect";
            else
                EXPECT_EQ(loadResult(name, bytes), expected);
            replay(target->entry, bytes);
        }
    }
}

} // namespace
} // namespace gf1::test
