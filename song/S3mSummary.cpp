// The summary lines of an S3M song: the header's tracker, flags and settings, then each sample.
#include "song/S3mSong.h"

namespace gf1 {

namespace {

std::string trackerName(uint16_t version) {
    static const char* const names[] = {"unknown", "Scream Tracker", "Imago Orpheus",
                                        "Impulse Tracker", "Schism Tracker"};
    const unsigned tracker = version >> 12;
    char text[64];
    std::snprintf(text, sizeof text, "%s %x.%02x", tracker < 5 ? names[tracker] : names[0],
                  (version >> 8) & 0x0F, version & 0xFF);
    return text;
}

} // namespace

void S3mSong::writeFacts(std::FILE* out) const {
    const S3mDetails& d = details;
    std::fprintf(out, "tracker: %s\n", trackerName(d.trackerVersion).c_str());
    std::fprintf(out, "channels: %d (%d enabled in the header)\n", channelCount, d.enabledChannels);
    std::fprintf(out, "song length: %d\n", songLength);
    std::fprintf(out, "patterns: %d\n", patternCount);
    std::fprintf(out, "flags: %s, %s pans%s%s\n", d.stereo ? "stereo" : "mono",
                 d.defaultPans ? "file" : "default",
                 (formatFlags & S3M_FAST_VOLUME_SLIDES) ? ", fast volume slides" : "",
                 (formatFlags & S3M_AMIGA_LIMITS) ? ", Amiga limits" : "");
    std::fprintf(out, "speed: %d, tempo: %d, global volume: %d, mixing volume: %d\n", initialSpeed,
                 initialTempo, globalVolume, d.mixVolume);
    int withData = 0;
    for (int k = 0; k < sampleCount; ++k)
        withData += samples[k].length != 0;
    std::fprintf(out, "samples: %d of %d\n", withData, sampleCount);
}

const char* S3mSong::sampleName(int32_t index) const {
    if (index < 0 || size_t(index) >= details.sampleNames.size()) return "";
    return details.sampleNames[size_t(index)].c_str();
}

void S3mSong::writeParts(std::FILE* out) const {
    for (int k = 0; k < sampleCount; ++k) {
        const Sample& s = samples[k];
        if (s.length == 0) continue;
        const bool wide = (s.flags & SAMPLE_16BIT) != 0;
        const unsigned frames = wide ? s.length / 2 : s.length;
        std::fprintf(out, "sample %2d: \"%s\", length %u, ", k + 1, sampleName(k), frames);
        if ((s.flags & SAMPLE_LOOPED) != 0)
            std::fprintf(out, "loop %u..%u", wide ? s.loopStart / 2 : s.loopStart,
                         (wide ? (s.loopStart + s.loopLength) / 2 : s.loopStart + s.loopLength));
        else
            std::fprintf(out, "not looped");
        std::fprintf(out, ", volume %u, C-4 %u Hz, %s\n", s.volume, s.c4Speed,
                     wide ? "16-bit" : "8-bit");
    }
}

} // namespace gf1
