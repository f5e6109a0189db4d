// The numbers behind "Not enough on-board memory" and "Too many voices".
#include "player/PrepareFailure.h"

#include "device/gus/CardPlan.h"
#include "device/gus/GusDevice.h"
#include "player/CardFitText.h"
#include "player/ErrorReport.h"

#include <cstdio>

namespace gf1 {

namespace {

PrepareContext context;

uint64_t kilobytes(uint64_t bytes) {
    return (bytes + 1023) / 1024;
}

} // namespace

void setPrepareContext(const PrepareContext& given) {
    context = given;
}

std::string prepareCause(SoundError code, const Song& song, int extraVoices, int cardMemoryKb) {
    char text[256];
    if (code == SND_ERR_NO_DRAM) {
        // The driver's own plan for each card size says what would do.
        const unsigned long long needKb = kilobytes(cardBytesAsTheyAre(song));
        if (const int32_t large = firstSampleLargerThanABank(song); large >= 0) {
            std::snprintf(text, sizeof text,
                          "sample %d is larger than a bank of card memory (%llu KB, a bank holds "
                          "%u KB), and each of this song's samples must lie within one bank",
                          int(large) + 1,
                          static_cast<unsigned long long>(kilobytes(song.samples[large].length)),
                          unsigned(CardHeap::BANK_BYTES / 1024));
            return text;
        }
        const int fits = int(smallestCardKbFor(song));
        std::string advice = fits > cardMemoryKb
                                 ? "; --card-memory " + std::to_string(fits) + " would hold it"
                             : fits == 0 ? "; no card memory size holds it (at most 1024 KB, each "
                                           "sample within one 256 KB bank)"
                                         : "";
        std::snprintf(text, sizeof text, "the samples need %llu KB of card memory, %d KB fitted%s",
                      needKb, cardMemoryKb, advice.c_str());
        return text;
    }
    if (code == SND_ERR_TOO_MANY_VOICES) {
        std::snprintf(text, sizeof text,
                      "the song has %d channels and %d extra voices were asked for: %d voices, "
                      "the card plays at most %d",
                      int(song.channelCount), extraVoices, int(song.channelCount) + extraVoices,
                      DEVICE_VOICE_LIMIT);
        return text;
    }
    return {};
}

void explainPrepareFailure(SoundError code, const Song& song, int extraVoices) {
    printError(code);
    std::string cause = prepareCause(code, song, extraVoices, context.cardMemoryKb);
    if (cause.empty()) return;
    printCause(context.file.empty() ? "song" : context.file, cause);
}

void noteCardFit(const Song& song) {
    char text[256];
    if (!describeHeldForms(song, uint32_t(context.cardMemoryKb), text, sizeof text)) return;
    printCause(context.file.empty() ? "song" : context.file, text);
}

} // namespace gf1
