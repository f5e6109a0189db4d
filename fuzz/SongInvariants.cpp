// The bounds the loaders promise to the rest of the library, checked field by field.
#include "fuzz/SongInvariants.h"

#include "fuzz/SampleChecks.h"

#include <algorithm>
#include <cstring>

namespace gf1 {

namespace {

std::string findSampleFault(const Sample& s, int32_t effectSet) {
    if ((s.length == 0) != (s.data == nullptr)) return "data present exactly when length > 0";
    if (s.volume > 64) return "volume above 64";
    if (s.finetuneBase < 0 || s.finetuneBase > 15 * 60 || s.finetuneBase % 60 != 0)
        return "finetuneBase not a row of the period table";
    if ((s.flags & ~(SAMPLE_16BIT | SAMPLE_LOOPED | SAMPLE_BIDIRECTIONAL)) != 0)
        return "flags other than 16-bit, looped, bidirectional";
    if ((s.flags & SAMPLE_BIDIRECTIONAL) != 0 && (s.flags & SAMPLE_LOOPED) == 0)
        return "bidirectional without a loop";
    if (effectSet == EFFECT_SET_S3M) {
        // S3M loops count frames and may be two bytes long; they lie inside the sample.
        if ((s.flags & SAMPLE_LOOPED) != 0 &&
            (s.loopLength < 2 || s.loopStart + s.loopLength > s.length))
            return "loop outside the sample";
        if ((s.flags & SAMPLE_16BIT) != 0 && s.length % 2 != 0) return "odd 16-bit length";
    } else if (((s.flags & SAMPLE_LOOPED) != 0) != (s.loopLength > 2)) {
        return "looped flag vs loop length";
    }
    if (effectSet != EFFECT_SET_S3M && effectSet != EFFECT_SET_DSM && (s.flags & SAMPLE_16BIT) != 0)
        return "16-bit MOD sample";
    if (s.cardAddress != 0) return "card address before any upload";
    return "";
}

std::string findModCellFault(const Song& song) {
    for (int i = 0; i < song.patternCount; ++i) {
        const auto* cells = reinterpret_cast<const PatternCell*>(song.patterns[i]);
        for (uint32_t c = 0; c < song.patternCells; ++c) {
            if (cells[c].note % 2 != 0 || cells[c].note > 120)
                return faultAt("note code in pattern", i);
            if (cells[c].effect > 0x0F) return faultAt("effect above 0xF in pattern", i);
        }
    }
    return "";
}

} // namespace

std::string findModelFault(const Song& song, int32_t effectSet) {
    if (song.file != nullptr) return "file still open";
    if (song.playing != 0) return "playing before play";
    if (song.channelCount < 1 || song.channelCount > MAX_CHANNELS)
        return "channelCount outside 1..32";
    if (song.effectSet != effectSet) return "effectSet not the loader's";
    if (song.samplesMayBeReduced != (effectSet == EFFECT_SET_S3M))
        return "samplesMayBeReduced not the format's";
    if (std::memchr(song.titleText, '\0', sizeof song.titleText) == nullptr)
        return "title not terminated";
    if (song.songLength < 1 || song.songLength > MAX_ORDERS) return "songLength outside 1..128";
    int highest = *std::max_element(song.orders, song.orders + MAX_ORDERS);
    if (song.patternCount != highest + 1) return "patternCount not 1 + the highest order";
    if (song.patternBytes != song.channelCount * 64 * song.cellBytes)
        return "patternBytes not channels * 64 * cellBytes";
    if (song.masterVolume < 0 || song.masterVolume > 255) return "masterVolume outside 0..255";
    for (int j = 0; j < song.channelCount; ++j)
        if (song.pans[j] > 15) return faultAt("pan above 15 on channel", j);

    if (song.patterns == nullptr) return "no pattern array";
    for (int i = 0; i < song.patternCount; ++i)
        if (song.patterns[i] == nullptr) return faultAt("missing pattern", i);

    if (song.sampleCount < 0 || song.sampleCount > 255) return "sampleCount outside 0..255";
    if (song.sampleCount > 0 && song.samples == nullptr) return "no sample array";
    for (int k = 0; k < song.sampleCount; ++k)
        if (std::string fault = findSampleFault(song.samples[k], effectSet); !fault.empty())
            return faultAt("sample", k + 1) + ": " + fault;

    if (effectSet == EFFECT_SET_S3M) {
        if (song.cellBytes != 5) return "S3M cell";
        if (song.globalVolume < 0 || song.globalVolume > 64) return "global volume outside 0..64";
        if (song.initialSpeed < 1 || song.initialTempo < 32 || song.initialTempo > 255)
            return "initial speed or tempo out of range";
        return "";
    }
    if (effectSet == EFFECT_SET_SOUNDTRACKER) {
        if (song.sampleCount != 15 || song.channelCount != 4) return "15-sample MOD counts";
        return findModCellFault(song);
    }
    if (effectSet == EFFECT_SET_MOD) {
        if (song.sampleCount != 31) return "MOD sampleCount not 31";
        if (song.masterVolume != 255) return "MOD masterVolume not 255";
        if (song.patternCells != uint32_t(song.channelCount) * ROWS_PER_PATTERN)
            return "patternCells not channels * 64";
        return findModCellFault(song);
    }
    return "";
}

std::string findCopyFault(const Song& a, const Song& b) {
    if (a.patternBytes != b.patternBytes || a.patternCells != b.patternCells ||
        a.patternCount != b.patternCount || a.channelCount != b.channelCount ||
        a.sampleCount != b.sampleCount || a.songLength != b.songLength ||
        a.masterVolume != b.masterVolume || a.effectSet != b.effectSet || a.playing != b.playing ||
        a.initialSpeed != b.initialSpeed || a.initialTempo != b.initialTempo ||
        a.globalVolume != b.globalVolume || a.cellBytes != b.cellBytes ||
        a.formatFlags != b.formatFlags || a.samplesMayBeReduced != b.samplesMayBeReduced)
        return "counts differ";
    if (std::strcmp(a.title(), b.title()) != 0) return "titles differ";
    if (std::memcmp(a.orders, b.orders, sizeof a.orders) != 0) return "orders differ";
    if (std::memcmp(a.pans, b.pans, sizeof a.pans) != 0) return "pans differ";
    if (b.file != nullptr) return "copy holds a file";
    if (b.patterns == nullptr || (a.sampleCount > 0 && b.samples == nullptr))
        return "copy has no arrays";
    for (int i = 0; i < a.patternCount; ++i) {
        if (a.patterns[i] == b.patterns[i]) return faultAt("pattern shared, not copied:", i);
        if (std::memcmp(a.patterns[i], b.patterns[i], size_t(a.patternBytes)) != 0)
            return faultAt("pattern bytes differ:", i);
    }
    for (int k = 0; k < a.sampleCount; ++k)
        if (std::string fault = findSampleCopyFault(a.samples[k], b.samples[k], k + 1);
            !fault.empty())
            return fault;
    return "";
}

std::string findFailureFault(const Song& song, SoundError result, uint64_t size) {
    const LoadFailure& failure = song.loadFailure();
    switch (result) {
    case SND_ERR_READ:
        if (failure.systemError != 0) return "";
        if (failure.part == LoadPart::None) return "a short read that names no part";
        if (failure.endByte != int64_t(size)) return "a short read that ends elsewhere";
        return "";
    case SND_ERR_UNKNOWN_FORMAT:
        // A MOD whose tag is cut off is of no known tag, and cut short where its tag would be.
        if (failure.refusal == nullptr && failure.part == LoadPart::None)
            return "a refusal that says no why";
        return "";
    default: return "";
    }
}

} // namespace gf1
