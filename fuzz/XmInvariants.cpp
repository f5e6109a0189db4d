// The bounds the XM loader promises, checked record by record.
#include "fuzz/XmInvariants.h"

#include "fuzz/SampleChecks.h"

#include <cstring>

namespace gf1 {

namespace {

std::string findCellFault(const XmCell& cell) {
    if (cell.note > XM_KEY_OFF) return "note above key off";
    if (cell.volume != 0 && (cell.volume < 0x10 || (cell.volume > 0x50 && cell.volume < 0x60)))
        return "volume column value without a meaning";
    if (cell.effect > XM_LAST_EFFECT) return "effect above 0x23";
    return "";
}

std::string findEnvelopeFault(const XmEnvelope& e) {
    if (e.pointCount > XM_ENVELOPE_POINTS) return "more than 12 points";
    for (int p = 0; p < e.pointCount; ++p) {
        if (e.points[p].value > 64) return "point value above 64";
        if (p > 0 && e.points[p].tick <= e.points[p - 1].tick) return "points don't rise";
    }
    if ((e.flags & ~(XM_ENVELOPE_ON | XM_ENVELOPE_SUSTAIN | XM_ENVELOPE_LOOP)) != 0)
        return "unknown flags";
    if (e.pointCount == 0 && e.flags != 0) return "flags without points";
    if ((e.flags & XM_ENVELOPE_SUSTAIN) && e.sustainPoint >= e.pointCount)
        return "sustain past the points";
    if ((e.flags & XM_ENVELOPE_LOOP) && (e.loopStart > e.loopEnd || e.loopEnd >= e.pointCount))
        return "loop outside the points";
    return "";
}

std::string findInstrumentFault(const XmInstrument& ins, int firstSample) {
    if (ins.firstSample != firstSample) return "samples not one after the other";
    if (ins.sampleCount < 0 || ins.sampleCount > XM_MAX_SAMPLES_PER_INSTRUMENT)
        return "sampleCount outside 0..16";
    for (uint8_t own : ins.noteSample)
        if (own != XM_NO_SAMPLE && own >= ins.sampleCount) return "note map past its samples";
    if (std::memchr(ins.name, 0, sizeof ins.name) == nullptr) return "name not terminated";
    if (ins.vibratoType > 3 || ins.vibratoDepth > 15 || ins.vibratoRate > 63)
        return "auto-vibrato out of range";
    if (ins.fadeout > 0xFFF) return "fadeout above 0xFFF";
    if (std::string fault = findEnvelopeFault(ins.volumeEnvelope); !fault.empty())
        return "volume envelope: " + fault;
    if (std::string fault = findEnvelopeFault(ins.panningEnvelope); !fault.empty())
        return "panning envelope: " + fault;
    return "";
}

std::string findSampleFault(const Sample& s, const XmSampleInfo& info) {
    if (std::string fault = findLoopKindSampleFault(s, info.loopKind); !fault.empty()) return fault;
    if ((s.flags & SAMPLE_16BIT) && ((s.length | s.loopStart | s.loopLength) & 1) != 0)
        return "16-bit sample with an odd byte count";
    if (info.relativeNote < -96 || info.relativeNote > 95) return "relative note out of range";
    if (std::memchr(info.name, 0, sizeof info.name) == nullptr) return "name not terminated";
    return "";
}

// Field by field: the records have padding that a copy needn't keep.
bool sameEnvelope(const XmEnvelope& a, const XmEnvelope& b) {
    return std::memcmp(a.points, b.points, sizeof a.points) == 0 && a.pointCount == b.pointCount &&
           a.sustainPoint == b.sustainPoint && a.loopStart == b.loopStart &&
           a.loopEnd == b.loopEnd && a.flags == b.flags;
}

bool sameInstrument(const XmInstrument& a, const XmInstrument& b) {
    return std::strcmp(a.name, b.name) == 0 && a.type == b.type && a.firstSample == b.firstSample &&
           a.sampleCount == b.sampleCount &&
           std::memcmp(a.noteSample, b.noteSample, sizeof a.noteSample) == 0 &&
           sameEnvelope(a.volumeEnvelope, b.volumeEnvelope) &&
           sameEnvelope(a.panningEnvelope, b.panningEnvelope) && a.vibratoType == b.vibratoType &&
           a.vibratoSweep == b.vibratoSweep && a.vibratoDepth == b.vibratoDepth &&
           a.vibratoRate == b.vibratoRate && a.fadeout == b.fadeout;
}

} // namespace

std::string findXmModelFault(const XmSong& song) {
    if (song.file != nullptr) return "file still open";
    if (song.playing != 0) return "playing before play";
    if (song.declaredChannels < 1 || song.declaredChannels > MAX_CHANNELS)
        return "declaredChannels outside 1..32";
    if (song.channelCount < 1 || song.channelCount > song.declaredChannels)
        return "channelCount outside 1..declaredChannels";
    if (song.songLength < 1 || song.songLength > XM_MAX_ORDERS) return "songLength outside 1..256";
    if (song.restartPosition < 0 || song.restartPosition >= song.songLength)
        return "restart outside the song";
    if (song.initialSpeed < 1 || song.initialSpeed > 31) return "speed outside 1..31";
    if (song.initialTempo < 32 || song.initialTempo > 255) return "BPM outside 32..255";
    if (song.effectSet != EFFECT_SET_XM || !song.samplesMayBeReduced) return "XM facts";
    if (std::memchr(song.titleText, '\0', sizeof song.titleText) == nullptr)
        return "title not terminated";
    if (song.masterVolume != 255) return "masterVolume not 255";
    for (int j = 0; j < MAX_CHANNELS; ++j)
        if (song.pans[j] > 15) return faultAt("pan above 15 on channel", j);
    if (song.patterns != nullptr || song.patternBytes != 0) return "shared patterns set";

    if (song.patternCount < 0 || song.patternCount > XM_MAX_PATTERNS)
        return "patternCount outside 0..256";
    if (song.xmPatterns == nullptr) return "no pattern array";
    for (int p = 0; p < song.patternCount; ++p) {
        const XmPattern& pattern = song.xmPatterns[p];
        if (pattern.rows < 1 || pattern.rows > XM_MAX_ROWS)
            return faultAt("rows outside 1..256:", p);
        if (pattern.cells == nullptr) continue;
        for (int c = 0; c < pattern.rows * song.channelCount; ++c)
            if (std::string fault = findCellFault(pattern.cells[c]); !fault.empty())
                return faultAt("pattern", p) + ": " + fault;
    }

    if (song.instrumentCount < 0 || song.instrumentCount > XM_MAX_INSTRUMENTS)
        return "instrumentCount outside 0..128";
    if (song.instruments == nullptr) return "no instrument array";
    int samples = 0;
    for (int i = 0; i < song.instrumentCount; ++i) {
        const XmInstrument& ins = song.instruments[i];
        if (std::string fault = findInstrumentFault(ins, samples); !fault.empty())
            return faultAt("instrument", i + 1) + ": " + fault;
        samples += ins.sampleCount;
    }
    if (song.sampleCount != samples) return "sampleCount not the instruments' samples";
    if (samples > 0 && (song.samples == nullptr || song.sampleInfo == nullptr))
        return "no sample arrays";
    for (int k = 0; k < song.sampleCount; ++k)
        if (std::string fault = findSampleFault(song.samples[k], song.sampleInfo[k]);
            !fault.empty())
            return faultAt("sample", k + 1) + ": " + fault;
    // what a player reads through the accessors stays inside the records
    for (int i = 1; i <= song.instrumentCount; ++i)
        for (int note = 1; note <= XM_NOTES; ++note)
            if (song.sampleFor(i, note) >= song.sampleCount) return "sampleFor past the samples";
    return "";
}

std::string findXmCopyFault(const XmSong& a, const XmSong& b) {
    if (a.patternCount != b.patternCount || a.channelCount != b.channelCount ||
        a.declaredChannels != b.declaredChannels || a.sampleCount != b.sampleCount ||
        a.instrumentCount != b.instrumentCount || a.songLength != b.songLength ||
        a.restartPosition != b.restartPosition || a.initialSpeed != b.initialSpeed ||
        a.initialTempo != b.initialTempo || a.linearFrequencies != b.linearFrequencies ||
        a.version != b.version || a.masterVolume != b.masterVolume || a.effectSet != b.effectSet)
        return "counts differ";
    if (std::memcmp(a.orders, b.orders, sizeof a.orders) != 0) return "orders differ";
    if (std::memcmp(a.pans, b.pans, sizeof a.pans) != 0) return "pans differ";
    if (std::strcmp(a.title(), b.title()) != 0 || std::strcmp(a.trackerName, b.trackerName))
        return "names differ";
    if (b.file != nullptr) return "copy holds a file";
    if (b.xmPatterns == nullptr || b.instruments == nullptr ||
        (a.sampleCount > 0 && (b.samples == nullptr || b.sampleInfo == nullptr)))
        return "copy has no arrays";
    for (int p = 0; p < a.patternCount; ++p) {
        const XmPattern& s = a.xmPatterns[p];
        const XmPattern& t = b.xmPatterns[p];
        if (s.rows != t.rows || (s.cells == nullptr) != (t.cells == nullptr))
            return faultAt("pattern differs:", p);
        if (s.cells == nullptr) continue;
        if (s.cells == t.cells) return faultAt("pattern shared, not copied:", p);
        if (std::memcmp(s.cells, t.cells, size_t(s.rows * a.channelCount) * sizeof(XmCell)) != 0)
            return faultAt("pattern cells differ:", p);
    }
    for (int i = 0; i < a.instrumentCount; ++i)
        if (!sameInstrument(a.instruments[i], b.instruments[i]))
            return faultAt("instrument differs:", i + 1);
    for (int k = 0; k < a.sampleCount; ++k) {
        if (std::memcmp(&a.sampleInfo[k], &b.sampleInfo[k], sizeof(XmSampleInfo)) != 0)
            return faultAt("sample info differs:", k + 1);
        if (std::string fault = findSampleCopyFault(a.samples[k], b.samples[k], k + 1);
            !fault.empty())
            return fault;
    }
    return "";
}

} // namespace gf1
