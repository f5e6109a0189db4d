// The --info summary: counts first, then one line per sample.
#include "player/SongInfo.h"

#include "player/XmInfo.h"
#include "sequencer/RowTrace.h"
#include "song/ItSong.h"
#include "song/S3mSong.h"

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

const char* formatName(SongKind kind) {
    switch (kind) {
    case SongKind::Dsm: return "DSM";
    case SongKind::S3m: return "S3M";
    case SongKind::Stk: return "MOD (15 samples, Soundtracker)";
    default: return "MOD";
    }
}

std::string trackerName(uint16_t version) {
    static const char* const names[] = {"unknown", "Scream Tracker", "Imago Orpheus",
                                        "Impulse Tracker", "Schism Tracker"};
    const unsigned tracker = version >> 12;
    char text[64];
    std::snprintf(text, sizeof text, "%s %x.%02x", tracker < 5 ? names[tracker] : names[0],
                  (version >> 8) & 0x0F, version & 0xFF);
    return text;
}

void printS3mInfo(const S3mSong& song, std::FILE* out) {
    const S3mDetails& d = song.details;
    std::fprintf(out, "title: %s\n", d.title.c_str());
    std::fprintf(out, "tracker: %s\n", trackerName(d.trackerVersion).c_str());
    std::fprintf(out, "channels: %d (%d enabled in the header)\n", song.channelCount,
                 d.enabledChannels);
    std::fprintf(out, "song length: %d\n", song.songLength);
    std::fprintf(out, "patterns: %d\n", song.patternCount);
    std::fprintf(out, "flags: %s, %s pans%s%s\n", d.stereo ? "stereo" : "mono",
                 d.defaultPans ? "file" : "default",
                 (song.formatFlags & S3M_FAST_VOLUME_SLIDES) ? ", fast volume slides" : "",
                 (song.formatFlags & S3M_AMIGA_LIMITS) ? ", Amiga limits" : "");
    std::fprintf(out, "speed: %d, tempo: %d, global volume: %d, mixing volume: %d\n",
                 song.initialSpeed, song.initialTempo, song.globalVolume, d.mixVolume);
    int withData = 0;
    for (int k = 0; k < song.sampleCount; ++k)
        withData += song.samples[k].length != 0;
    std::fprintf(out, "samples: %d of %d\n", withData, song.sampleCount);
    for (int k = 0; k < song.sampleCount; ++k) {
        const Sample& s = song.samples[k];
        if (s.length == 0) continue;
        const bool wide = (s.flags & SAMPLE_16BIT) != 0;
        const unsigned frames = wide ? s.length / 2 : s.length;
        std::fprintf(out, "sample %2d: \"%s\", length %u, ", k + 1,
                     size_t(k) < d.sampleNames.size() ? d.sampleNames[size_t(k)].c_str() : "",
                     frames);
        if ((s.flags & SAMPLE_LOOPED) != 0)
            std::fprintf(out, "loop %u..%u", wide ? s.loopStart / 2 : s.loopStart,
                         (wide ? (s.loopStart + s.loopLength) / 2 : s.loopStart + s.loopLength));
        else
            std::fprintf(out, "not looped");
        std::fprintf(out, ", volume %u, C-4 %u Hz, %s\n", s.volume, s.c4Speed,
                     wide ? "16-bit" : "8-bit");
    }
}

// Card time: the song's end as the sequencer reaches it at the card's tick lengths.
void printDuration(Song& song, std::FILE* out) {
    SongEnd end = findSongEnd(song);
    std::fprintf(out, "duration: %s%s\n", clockTime(end.seconds).c_str(),
                 end.reason == SongEndReason::Limit ? " (no end found within that time)" : "");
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
    std::fprintf(out, "file: %s\n", fileName.c_str());
    if (auto* xm = dynamic_cast<XmSong*>(&song)) return printXmInfo(*xm, out);
    if (const auto* it = dynamic_cast<const ItSong*>(&song)) {
        std::fprintf(out, "title: %s\n", printableName(song.title, sizeof song.title).c_str());
        std::fprintf(out, "format: IT\n");
        it->writeFacts(out);
        printDuration(song, out);
        it->writeParts(out);
        return;
    }
    int withData = 0;
    for (int k = 0; k < song.sampleCount; ++k)
        withData += song.samples[k].length != 0;

    // DSM files hold no title the loader knows of.
    if (kind == SongKind::Mod)
        std::fprintf(out, "title: %s\n", printableName(song.title, sizeof song.title).c_str());
    std::fprintf(out, "format: %s\n", formatName(kind));
    if (const auto* s3m = dynamic_cast<const S3mSong*>(&song)) {
        printS3mInfo(*s3m, out);
        printDuration(song, out);
        return;
    }
    if (kind == SongKind::Mod) std::fprintf(out, "tag: %s\n", modTag(fileName).c_str());
    std::fprintf(out, "channels: %d\n", song.channelCount);
    std::fprintf(out, "song length: %d\n", song.songLength);
    std::fprintf(out, "patterns: %d\n", song.patternCount);
    std::fprintf(out, "samples: %d\n", withData);
    printDuration(song, out);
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
