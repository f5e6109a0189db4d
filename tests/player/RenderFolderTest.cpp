// --render DIR: one file per module, and no module's file written over by another's.
#include "support/ModWriter.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace gf1::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder tree under the temporary directory, made in SetUp and removed in
// TearDown, and renders modules from it into its out folder with the gf1play binary. module writes
// a generated MOD at a relative path and returns the full path for the command line. The tests
// then look into out: it must stay empty when two modules would share a file name, and hold a WAV
// for each distinct module otherwise.
class RenderFolder : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(testing::TempDir()) / ("gf1play-folder-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "out");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string module(const std::string& relative, int channels) {
        fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::vector<uint8_t> bytes = ModWriter(channels).bytes();
        // The temporary stream is closed when this statement ends, so the file is complete before
        // a run reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    std::string out() const { return (root_ / "out").string(); }

    fs::path root_;
};

TEST_F(RenderFolder, TwoModulesOfOneNameAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string first, second, written;
    } cases[] = {
        {"a/tune.mod", "b/tune.mod", "tune.wav"}, // one name in two folders
        {"a/tune.mod", "a/tune.dsm", "tune.wav"}, // one stem, two kinds
    };
    for (const Case& c : cases) {
        // module writes MOD data under the .dsm name too, which wouldn't load as a DSM; the
        // expected refusal rests on the names alone.
        std::string first = module(c.first, 4), second = module(c.second, 8);
        ProgramRun run = runGf1play({first, second, "--render", out(), "--seconds", "0.1"});
        EXPECT_EQ(run.status, 2) << c.second;
        EXPECT_EQ(run.err, "gf1play: --render " + out() + ": " + first + " and " + second +
                               " would both write " + out() + "/" + c.written +
                               "; render them into different folders\n"
                               "Run 'gf1play --help' for the options.\n");
        EXPECT_TRUE(fs::is_empty(out())) << c.second;
    }
}

TEST_F(RenderFolder, OneModuleNamedTwiceAndDistinctNamesRender) {
    std::string tune = module("a/tune.mod", 4), other = module("b/other.mod", 4);
    // This path keeps its .. and differs from tune as text, yet leads to the same file, so it must
    // not count as a clash.
    std::string again = (root_ / "a" / ".." / "a" / "tune.mod").string();
    ProgramRun run = runGf1play({tune, other, again, "--render", out(), "--seconds", "0.1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(fs::path(out()) / "tune.wav"));
    EXPECT_TRUE(fs::exists(fs::path(out()) / "other.wav"));
}

} // namespace
} // namespace gf1::test
