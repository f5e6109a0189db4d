// The --info summary: what every song has, then what its format adds.
#include "player/SongInfo.h"

#include "player/CardFitText.h"

#include "sequencer/RowTrace.h"
#include "song/PrintableText.h"
#include "song/SongFormat.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace gf1 {

std::string clockTime(double seconds) {
    long long ms = std::llround(seconds * 1000);
    if (ms < 0) ms = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

void printSongInfo(Song& song, const std::string& fileName, uint32_t cardMemoryKb, std::FILE* out) {
    const SongFormat* format = formatOf(song);
    std::fprintf(out, "file: %s\n", fileName.c_str());
    std::fprintf(out, "title: %s\n", printableText(song.title()).c_str());
    std::fprintf(out, "format: %s\n", format != nullptr ? format->name : "unknown");
    song.writeFacts(out);
    // Card time: the song's end as the sequencer reaches it at the card's tick lengths.
    const SongEnd end = findSongEnd(song);
    std::fprintf(out, "duration: %s%s\n", clockTime(end.seconds).c_str(),
                 end.reason == SongEndReason::Limit ? " (no end found within that time)" : "");
    writeCardFit(song, cardMemoryKb, out);
    song.writeParts(out);
}

} // namespace gf1
