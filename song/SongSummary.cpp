// The summary lines of a MOD-family song (MOD, DSM, 15-sample MOD): counts, then each sample.
#include "song/ModSong.h"
#include "song/PrintableText.h"
#include "song/Song.h"

namespace gf1 {

void Song::writeFacts(std::FILE* out) const {
    int withData = 0;
    for (int k = 0; k < sampleCount; ++k)
        withData += samples[k].length != 0;
    std::fprintf(out, "channels: %d\n", channelCount);
    std::fprintf(out, "song length: %d\n", songLength);
    std::fprintf(out, "patterns: %d\n", patternCount);
    std::fprintf(out, "samples: %d\n", withData);
}

const char* Song::sampleName(int32_t index) const {
    if (index < 0 || index >= sampleCount || samples == nullptr) return "";
    return samples[index].name;
}

void Song::writeParts(std::FILE* out) const {
    for (int k = 0; k < sampleCount; ++k) {
        const Sample& s = samples[k];
        const std::string name = printableText(s.name, sizeof s.name);
        // Trackers write messages into the names of empty samples; they are shown too.
        if (s.length == 0) {
            if (!name.empty()) std::fprintf(out, "sample %2d: \"%s\"\n", k + 1, name.c_str());
            continue;
        }
        int finetune = s.finetuneBase / 60;
        if (finetune > 7) finetune -= 16; // rows 8..15 are finetunes -8..-1
        const bool looped = (s.flags & SAMPLE_LOOPED) != 0;
        std::fprintf(out,
                     "sample %2d: length %u, loop start %u, loop length %u, volume %u, finetune "
                     "%d, %s, %s, \"%s\"\n",
                     k + 1, s.length, s.loopStart, s.loopLength, s.volume, finetune,
                     (s.flags & SAMPLE_16BIT) ? "16-bit" : "8-bit",
                     looped ? "looped" : "not looped", name.c_str());
    }
}

void ModSong::writeFacts(std::FILE* out) const {
    std::fprintf(out, "tag: %s\n", printableText(tag, sizeof tag).c_str());
    Song::writeFacts(out);
}

} // namespace gf1
