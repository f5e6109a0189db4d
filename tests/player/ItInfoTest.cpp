// What --info says of IT files.
#include "support/LoadSong.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

ItWriter itSong() {
    ItWriter it;
    it.songName("it fixture").versions(0x0217, 0x0200).flags(0x1D).tempo(5, 130);
    it.cell(0, 0, 2, {.note = 60, .instrument = 1, .command = 26, .param = 0x40});
    it.cell(0, 1, 0, {.command = 26, .param = 0x10});
    ItInstrumentData lead;
    lead.name = "lead";
    lead.newNoteAction = 3;
    lead.duplicateCheckType = 1;
    lead.duplicateCheckAction = 2;
    lead.fadeout = 64;
    lead.filterCutoff = 100;
    lead.volume = {.nodes = {{0, 64}, {10, 0}}, .flags = 5, .sustainStart = 0, .sustainEnd = 1};
    lead.pitch = {.nodes = {{0, 0}, {4, 10}}, .flags = 0x81};
    it.instrument(1, lead);
    ItSampleData pad;
    pad.name = "pad";
    pad.sixteenBit = pad.compressed = true;
    pad.values.assign(40, 100);
    pad.right.assign(40, -100);
    pad.loopKind = 2;
    pad.loopBegin = 8;
    pad.loopEnd = 40;
    pad.c5Speed = 22050;
    it.sample(1, pad);
    ItSampleData empty;
    empty.name = "a message";
    it.sample(2, empty);
    return it;
}

TEST(CommandLine, ItInfo) {
    TempFile file(itSong().bytes(), ".it");
    ProgramRun info = runGf1play({"--info", file.path()});
    ASSERT_EQ(info.status, 0) << info.err;
    const size_t duration = info.out.find("duration: ");
    ASSERT_NE(duration, std::string::npos) << info.out;
    EXPECT_EQ(info.out.substr(0, duration),
              "file: " + file.path() +
                  "\n"
                  "title: it fixture\n"
                  "format: IT\n"
                  "tracker: Impulse Tracker 2.17\n"
                  "compatible with: Impulse Tracker 2.00\n"
                  "mode: instruments, linear slides, stereo, old effects\n"
                  "channels: 3\n"
                  "song length: 1 (2 orders)\n"
                  "patterns: 1\n"
                  "speed: 5, tempo: 130, global volume: 128, mixing volume: 48, pan separation: "
                  "128\n"
                  "instruments: 1\n"
                  "samples: 1 of 2 (1 compressed, 1 16-bit)\n"
                  "stereo samples: 1, mixed to mono at load: a GF1 voice plays one channel\n"
                  "filter: instrument 1 cutoff 100 resonance 0, instrument 1 filter envelope, 2 "
                  "cells of Zxx; the GF1 has no filter, so none of it is heard\n");
    const std::string parts = info.out.substr(info.out.find('\n', duration) + 1);
    EXPECT_EQ(parts, "instrument   1: \"lead\", NNA fade, duplicate note fade, fadeout 64, volume "
                     "envelope 2 nodes, sustain 0-1, filter envelope 2 nodes\n"
                     "sample  1: \"pad\", length 40, 16-bit, IT2.14 compressed, stereo mixed to "
                     "mono, loop 8..40 ping-pong, volume 64, global volume 64, C-5 22050 Hz\n"
                     "sample  2: \"a message\"\n");
}

TEST(CommandLine, InfoOnEveryItCorpusFile) {
    for (const std::string& path : itCorpusFiles()) {
        Loaded loaded = loadFile(path);
        ProgramRun info = runGf1play({"--info", path});
        ASSERT_EQ(info.status, 0) << path;
        EXPECT_NE(info.out.find("format: IT\n"), std::string::npos) << path;
        EXPECT_NE(info.out.find("channels: " + std::to_string(loaded.song->channelCount) + "\n"),
                  std::string::npos)
            << path;
    }
}

} // namespace
} // namespace gf1::test
