// The --info summary: counts first, then one line per sample.
#include "player/SongInfo.h"

#include "sequencer/RowTrace.h"

#include <cmath>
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

std::string clockTime(double seconds) {
    long long ms = std::llround(seconds * 1000);
    if (ms < 0) ms = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

std::string printableName(const char* bytes, size_t size) {
    std::string name;
    for (size_t i = 0; i < size && bytes[i] != '\0'; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        name += c >= 0x20 && c < 0x7F ? char(c) : '.';
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

void printSongInfo(Song& song, SongKind kind, const std::string& fileName, std::FILE* out) {
    int withData = 0;
    for (int k = 0; k < song.sampleCount; ++k)
        withData += song.samples[k].length != 0;

    std::fprintf(out, "file: %s\n", fileName.c_str());
    // DSM files hold no title the loader knows of.
    if (kind == SongKind::Mod)
        std::fprintf(out, "title: %s\n", printableName(song.title, sizeof song.title).c_str());
    std::fprintf(out, "format: %s\n", kind == SongKind::Dsm ? "DSM" : "MOD");
    if (kind == SongKind::Mod) std::fprintf(out, "tag: %s\n", modTag(fileName).c_str());
    std::fprintf(out, "channels: %d\n", song.channelCount);
    std::fprintf(out, "song length: %d\n", song.songLength);
    std::fprintf(out, "patterns: %d\n", song.patternCount);
    std::fprintf(out, "samples: %d\n", withData);
    // Card time: the song's end as the sequencer reaches it at the card's tick lengths.
    SongEnd end = findSongEnd(song);
    std::fprintf(out, "duration: %s%s\n", clockTime(end.seconds).c_str(),
                 end.reason == SongEndReason::Limit ? " (no end found within that time)" : "");
    for (int k = 0; k < song.sampleCount; ++k) {
        const Sample& s = song.samples[k];
        std::string name = printableName(s.name, sizeof s.name);
        // Trackers write messages into the names of empty samples; they are shown too.
        if (s.length == 0) {
            if (!name.empty()) std::fprintf(out, "sample %2d: \"%s\"\n", k + 1, name.c_str());
            continue;
        }
        int finetune = s.finetuneBase / 60;
        if (finetune > 7) finetune -= 16; // rows 8..15 are finetunes -8..-1
        bool looped = (s.flags & SAMPLE_LOOPED) != 0;
        std::fprintf(out,
                     "sample %2d: length %u, loop start %u, loop length %u, volume %u, finetune "
                     "%d, %s, %s, \"%s\"\n",
                     k + 1, s.length, s.loopStart, s.loopLength, s.volume, finetune,
                     (s.flags & SAMPLE_16BIT) ? "16-bit" : "8-bit",
                     looped ? "looped" : "not looped", name.c_str());
    }
}

} // namespace gf1
