// The --info summary: counts first, then one line per sample.
#include "player/SongInfo.h"

#include "player/XmInfo.h"

#include <cstdio>
#include <string>

namespace gf1 {

namespace {

// The model keeps no tag, so it is read again from the file for the summary.
std::string modTag(const std::string& fileName) {
    std::string tag = "????";
    if (std::FILE* f = std::fopen(fileName.c_str(), "rb")) {
        char bytes[4];
        if (std::fseek(f, 1080, SEEK_SET) == 0 && std::fread(bytes, 1, 4, f) == 4) {
            for (int i = 0; i < 4; ++i)
                tag[size_t(i)] = bytes[i] >= 0x20 && bytes[i] < 0x7F ? bytes[i] : '.';
        }
        std::fclose(f);
    }
    return tag;
}

} // namespace

void printSongInfo(const Song& song, SongKind kind, const std::string& fileName, std::FILE* out) {
    if (const auto* xm = dynamic_cast<const XmSong*>(&song)) return printXmInfo(*xm, out);
    int withData = 0;
    for (int k = 0; k < song.sampleCount; ++k)
        withData += song.samples[k].length != 0;

    std::fprintf(out, "format: %s\n", kind == SongKind::Dsm ? "DSM" : "MOD");
    if (kind == SongKind::Mod) std::fprintf(out, "tag: %s\n", modTag(fileName).c_str());
    std::fprintf(out, "channels: %d\n", song.channelCount);
    std::fprintf(out, "song length: %d\n", song.songLength);
    std::fprintf(out, "patterns: %d\n", song.patternCount);
    std::fprintf(out, "samples: %d\n", withData);
    for (int k = 0; k < song.sampleCount; ++k) {
        const Sample& s = song.samples[k];
        if (s.length == 0) continue;
        int finetune = s.finetuneBase / 60;
        if (finetune > 7) finetune -= 16; // rows 8..15 are finetunes -8..-1
        bool looped = (s.flags & SAMPLE_LOOPED) != 0;
        std::fprintf(out,
                     "sample %2d: length %u, loop start %u, loop length %u, volume %u, finetune "
                     "%d, %s, %s\n",
                     k + 1, s.length, s.loopStart, s.loopLength, s.volume, finetune,
                     (s.flags & SAMPLE_16BIT) ? "16-bit" : "8-bit",
                     looped ? "looped" : "not looped");
    }
}

} // namespace gf1
