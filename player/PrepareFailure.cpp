// The numbers behind "Not enough on-board memory" and "Too many voices".
#include "player/PrepareFailure.h"

#include "device/gus/GusDevice.h"
#include "player/ErrorReport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace gf1 {

namespace {

PrepareContext context;

constexpr uint64_t BANK_BYTES = 256 * 1024;
// The heap's first bank starts past its 32 reserved bytes and each bank keeps a 32-byte gap.
constexpr uint64_t BANK_FREE_BYTES = BANK_BYTES - 64;

uint64_t granules(uint64_t bytes) {
    return (bytes + 31) / 32 * 32;
}

uint64_t kilobytes(uint64_t bytes) {
    return (bytes + 1023) / 1024;
}

} // namespace

void setPrepareContext(const PrepareContext& given) {
    context = given;
}

uint64_t cardBytesNeeded(const Song& song) {
    uint64_t bytes = 0;
    for (int k = 0; k < song.sampleCount && song.samples != nullptr; ++k)
        if (song.samples[k].length != 0)
            bytes += granules(uint64_t(song.samples[k].length) +
                              GusDevice::tailBytes(song.samples[k].flags));
    return bytes;
}

int cardMemoryThatFits(const Song& song) {
    for (int banks = 1; banks <= 4; ++banks) {
        std::vector<uint64_t> left(size_t(banks), BANK_FREE_BYTES);
        bool fits = true;
        for (int k = 0; k < song.sampleCount && song.samples != nullptr && fits; ++k) {
            if (song.samples[k].length == 0) continue;
            const Sample& sample = song.samples[k];
            auto firstHolding = [&left](uint64_t need) {
                return std::find_if(left.begin(), left.end(),
                                    [need](uint64_t free) { return free >= need; });
            };
            uint64_t need = granules(uint64_t(sample.length) + GusDevice::tailBytes(sample.flags));
            auto bank = firstHolding(need);
            // The upload retries such a sample as 8-bit, at half its bytes.
            if (bank == left.end() && (sample.flags & SAMPLE_16BIT) != 0 &&
                song.samplesMayBeReduced) {
                need = granules(uint64_t(sample.length / 2) + GusDevice::tailBytes(0));
                bank = firstHolding(need);
            }
            if (bank == left.end())
                fits = false;
            else
                *bank -= need;
        }
        if (fits) return banks * 256;
    }
    return 0;
}

std::string prepareCause(SoundError code, const Song& song, int extraVoices, int cardMemoryKb) {
    char text[256];
    if (code == SND_ERR_NO_DRAM) {
        uint64_t needKb = kilobytes(cardBytesNeeded(song));
        int fits = cardMemoryThatFits(song);
        std::string advice = fits > cardMemoryKb
                                 ? "; --card-memory " + std::to_string(fits) + " would hold it"
                             : fits == 0 ? "; no card memory size holds it (at most 1024 KB, each "
                                           "sample within one 256 KB bank)"
                                         : "";
        std::snprintf(text, sizeof text, "the samples need %llu KB of card memory, %d KB fitted%s",
                      static_cast<unsigned long long>(needKb), cardMemoryKb, advice.c_str());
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

} // namespace gf1
