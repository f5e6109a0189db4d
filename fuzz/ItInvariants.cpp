// The bounds the IT loader promises, checked record by record.
#include "fuzz/ItInvariants.h"

#include "fuzz/SampleChecks.h"

#include <algorithm>
#include <cstring>

namespace gf1 {

namespace {

bool validNote(uint8_t note) {
    return note <= IT_NOTES || note == IT_NOTE_FADE || note == IT_NOTE_CUT || note == IT_NOTE_OFF;
}

std::string findCellFault(const ItCell& cell) {
    if (!validNote(cell.note)) return "note without a meaning";
    static constexpr uint8_t highest[] = {0, 64, 9, 9, 9, 9, 9, 9, 64, 9, 9}; // per volume effect
    if (cell.volumeEffect > IT_VOLUME_VIBRATO) return "unknown volume effect";
    if (cell.volumeParam > highest[cell.volumeEffect]) return "volume column value out of range";
    if (cell.command > IT_LAST_COMMAND) return "command above Z";
    if (cell.command == 0 && cell.param != 0) return "parameter without a command";
    return "";
}

std::string findEnvelopeFault(const ItEnvelope& e, uint8_t known, int lowest, int highest) {
    if (e.nodeCount > IT_ENVELOPE_NODES) return "more than 25 nodes";
    for (int n = 0; n < IT_ENVELOPE_NODES; ++n) {
        if (e.nodes[n].value < lowest || e.nodes[n].value > highest)
            return "node value out of range";
        if (n > 0 && n < e.nodeCount && e.nodes[n].tick <= e.nodes[n - 1].tick)
            return "node ticks don't rise";
    }
    if ((e.flags & ~known) != 0) return "unknown flags";
    if (e.nodeCount == 0 && e.flags != 0) return "flags without nodes";
    if ((e.flags & IT_ENVELOPE_LOOP) && (e.loopStart > e.loopEnd || e.loopEnd >= e.nodeCount))
        return "loop outside the nodes";
    if ((e.flags & IT_ENVELOPE_SUSTAIN) &&
        (e.sustainStart > e.sustainEnd || e.sustainEnd >= e.nodeCount))
        return "sustain loop outside the nodes";
    return "";
}

constexpr uint8_t VOLUME_FLAGS =
    IT_ENVELOPE_ON | IT_ENVELOPE_LOOP | IT_ENVELOPE_SUSTAIN | IT_ENVELOPE_CARRY;

std::string findInstrumentFault(const ItInstrument& ins, int sampleCount) {
    if (std::memchr(ins.name, 0, sizeof ins.name) == nullptr ||
        std::memchr(ins.fileName, 0, sizeof ins.fileName) == nullptr)
        return "name not terminated";
    if (ins.newNoteAction > IT_NNA_FADE) return "unknown NNA";
    if (ins.duplicateCheckType > IT_DUPLICATE_INSTRUMENT) return "unknown duplicate check";
    if (ins.duplicateCheckAction > IT_DUPLICATE_FADE) return "unknown duplicate action";
    if (ins.fadeout > 1024) return "fadeout above 1024";
    if (ins.pitchPanSeparation < -32 || ins.pitchPanSeparation > 32)
        return "pitch-pan separation out of range";
    if (ins.pitchPanCentre < 1 || ins.pitchPanCentre > IT_NOTES)
        return "pitch-pan centre not a note";
    if (ins.globalVolume > 128 || ins.defaultPan > 64 || ins.randomVolume > 100 ||
        ins.randomPan > 64)
        return "volume or pan out of range";
    for (const ItKeyboardEntry& key : ins.keyboard) {
        if (key.note < 1 || key.note > IT_NOTES) return "keyboard note out of range";
        if (key.sample > sampleCount) return "keyboard names a sample past the count";
    }
    if (std::string f = findEnvelopeFault(ins.volumeEnvelope, VOLUME_FLAGS, 0, 64); !f.empty())
        return "volume envelope: " + f;
    if (std::string f = findEnvelopeFault(ins.panEnvelope, VOLUME_FLAGS, -32, 32); !f.empty())
        return "pan envelope: " + f;
    if (std::string f =
            findEnvelopeFault(ins.pitchEnvelope, VOLUME_FLAGS | IT_ENVELOPE_FILTER, -32, 32);
        !f.empty())
        return "pitch envelope: " + f;
    return "";
}

std::string findSampleFault(const Sample& s, const ItSampleInfo& info) {
    if (std::string fault = findLoopKindSampleFault(s, info.loopKind); !fault.empty()) return fault;
    if (info.sustainKind > IT_LOOP_PINGPONG) return "unknown sustain loop kind";
    if (info.sustainKind != IT_LOOP_NONE &&
        (info.sustainLength == 0 || info.sustainStart >= s.length ||
         info.sustainLength > s.length - info.sustainStart))
        return "sustain loop outside the data";
    if (info.sustainKind == IT_LOOP_NONE && (info.sustainStart | info.sustainLength) != 0)
        return "sustain fields without a sustain loop";
    if ((s.flags & SAMPLE_16BIT) &&
        ((s.length | s.loopStart | s.loopLength | info.sustainStart | info.sustainLength) & 1) != 0)
        return "16-bit sample with an odd byte count";
    if (info.globalVolume > 64 || info.defaultPan > 64) return "volume or pan out of range";
    if (info.vibratoSpeed > 64 || info.vibratoDepth > 64 || info.vibratoRate > 64 ||
        info.vibratoWave > IT_WAVE_RANDOM)
        return "auto-vibrato out of range";
    if (s.c4Speed > 9999999) return "C5Speed above 9999999";
    if (std::memchr(info.name, 0, sizeof info.name) == nullptr ||
        std::memchr(info.fileName, 0, sizeof info.fileName) == nullptr)
        return "name not terminated";
    return "";
}

// Field by field: the records have padding that a copy needn't keep.
bool sameEnvelope(const ItEnvelope& a, const ItEnvelope& b) {
    for (int n = 0; n < IT_ENVELOPE_NODES; ++n)
        if (a.nodes[n].value != b.nodes[n].value || a.nodes[n].tick != b.nodes[n].tick)
            return false;
    return a.nodeCount == b.nodeCount && a.loopStart == b.loopStart && a.loopEnd == b.loopEnd &&
           a.sustainStart == b.sustainStart && a.sustainEnd == b.sustainEnd && a.flags == b.flags;
}

bool sameInstrument(const ItInstrument& a, const ItInstrument& b) {
    return std::strcmp(a.name, b.name) == 0 && std::strcmp(a.fileName, b.fileName) == 0 &&
           a.oldLayout == b.oldLayout && a.newNoteAction == b.newNoteAction &&
           a.duplicateCheckType == b.duplicateCheckType &&
           a.duplicateCheckAction == b.duplicateCheckAction && a.fadeout == b.fadeout &&
           a.pitchPanSeparation == b.pitchPanSeparation && a.pitchPanCentre == b.pitchPanCentre &&
           a.globalVolume == b.globalVolume && a.defaultPan == b.defaultPan &&
           a.panEnabled == b.panEnabled && a.randomVolume == b.randomVolume &&
           a.randomPan == b.randomPan && a.filterCutoff == b.filterCutoff &&
           a.filterResonance == b.filterResonance &&
           std::memcmp(a.keyboard, b.keyboard, sizeof a.keyboard) == 0 &&
           sameEnvelope(a.volumeEnvelope, b.volumeEnvelope) &&
           sameEnvelope(a.panEnvelope, b.panEnvelope) &&
           sameEnvelope(a.pitchEnvelope, b.pitchEnvelope);
}

bool sameSampleInfo(const ItSampleInfo& a, const ItSampleInfo& b) {
    return std::strcmp(a.name, b.name) == 0 && std::strcmp(a.fileName, b.fileName) == 0 &&
           a.rawFlags == b.rawFlags && a.convert == b.convert && a.globalVolume == b.globalVolume &&
           a.defaultPan == b.defaultPan && a.panEnabled == b.panEnabled &&
           a.loopKind == b.loopKind && a.sustainKind == b.sustainKind &&
           a.sustainStart == b.sustainStart && a.sustainLength == b.sustainLength &&
           a.vibratoSpeed == b.vibratoSpeed && a.vibratoDepth == b.vibratoDepth &&
           a.vibratoRate == b.vibratoRate && a.vibratoWave == b.vibratoWave &&
           a.compressed == b.compressed && a.doubleDelta == b.doubleDelta && a.stereo == b.stereo &&
           a.unsignedSource == b.unsignedSource;
}

} // namespace

std::string findItModelFault(const ItSong& song) {
    if (song.file != nullptr) return "file still open";
    if (song.playing != 0) return "playing before play";
    if (song.effectSet != EFFECT_SET_IT) return "effect set not IT";
    if (song.channelCount < 1 || song.channelCount > IT_MAX_CHANNELS)
        return "channelCount outside 1..64";
    if (song.orderCount < 0 || song.orderCount > IT_MAX_ORDERS) return "orderCount outside 0..256";
    for (int i = song.orderCount; i < IT_MAX_ORDERS; ++i)
        if (song.orderTable[i] != IT_ORDER_END) return "order past the count not the end mark";
    int beforeEnd = 0;
    while (beforeEnd < song.orderCount && song.orderTable[beforeEnd] != IT_ORDER_END)
        ++beforeEnd;
    if (song.songLength != std::max(beforeEnd, 1))
        return "songLength not the orders before the end";
    if (std::memcmp(song.orders, song.orderTable, sizeof song.orderTable) != 0)
        return "shared orders differ from the order table";
    if (song.initialSpeed < 1 || song.initialSpeed > 255) return "speed outside 1..255";
    if (song.initialTempo < 32 || song.initialTempo > 255) return "tempo outside 32..255";
    const ItHeader& h = song.header;
    if (h.globalVolume > 128 || h.mixVolume > 128 || h.panSeparation > 128)
        return "header volume out of range";
    if (song.globalVolume != h.globalVolume / 2)
        return "shared global volume not half the header's";
    for (int c = 0; c < IT_MAX_CHANNELS; ++c) {
        const int pan = h.channelPan[c] & 0x7F;
        if (pan > 64 && pan != IT_PAN_SURROUND) return faultAt("pan out of range on channel", c);
        if (h.channelVolume[c] > 64) return faultAt("volume above 64 on channel", c);
    }
    for (int j = 0; j < MAX_CHANNELS; ++j)
        if (song.pans[j] > 15) return faultAt("card pan above 15 on channel", j);
    if (song.masterVolume != 255) return "masterVolume not 255";
    if (song.patterns != nullptr || song.patternBytes != 0) return "shared patterns set";

    if (song.patternCount < 0 || song.patternCount > IT_MAX_PATTERNS)
        return "patternCount outside 0..256";
    if (song.itPatterns == nullptr) return "no pattern array";
    for (int p = 0; p < song.patternCount; ++p) {
        const ItPattern& pattern = song.itPatterns[p];
        if (pattern.rows < 1 || pattern.rows > IT_MAX_ROWS)
            return faultAt("rows outside 1..1024:", p);
        if (pattern.channels < 0 || pattern.channels > song.channelCount)
            return faultAt("pattern wider than the song:", p);
        if ((pattern.cells == nullptr) != (pattern.channels == 0))
            return faultAt("cells present exactly when the pattern has channels:", p);
        for (int c = 0; c < pattern.rows * pattern.channels; ++c)
            if (std::string fault = findCellFault(pattern.cells[c]); !fault.empty())
                return faultAt("pattern", p) + ": " + fault;
    }

    if (song.instrumentCount < 0 || song.instrumentCount > IT_MAX_INSTRUMENTS)
        return "instrumentCount outside 0..255";
    if (song.instruments == nullptr) return "no instrument array";
    if (song.sampleCount < 0 || song.sampleCount > IT_MAX_SAMPLES)
        return "sampleCount outside 0..255";
    for (int i = 0; i < song.instrumentCount; ++i)
        if (std::string fault = findInstrumentFault(song.instruments[i], song.sampleCount);
            !fault.empty())
            return faultAt("instrument", i + 1) + ": " + fault;
    if (song.sampleCount > 0 && (song.samples == nullptr || song.sampleInfo == nullptr))
        return "no sample arrays";
    for (int k = 0; k < song.sampleCount; ++k)
        if (std::string fault = findSampleFault(song.samples[k], song.sampleInfo[k]);
            !fault.empty())
            return faultAt("sample", k + 1) + ": " + fault;
    return "";
}

std::string findItCopyFault(const ItSong& a, const ItSong& b) {
    if (a.patternCount != b.patternCount || a.channelCount != b.channelCount ||
        a.sampleCount != b.sampleCount || a.instrumentCount != b.instrumentCount ||
        a.songLength != b.songLength || a.orderCount != b.orderCount ||
        a.initialSpeed != b.initialSpeed || a.initialTempo != b.initialTempo ||
        a.globalVolume != b.globalVolume || a.masterVolume != b.masterVolume ||
        a.effectSet != b.effectSet)
        return "counts differ";
    const ItHeader& s = a.header;
    const ItHeader& t = b.header;
    if (s.trackerVersion != t.trackerVersion || s.compatibleVersion != t.compatibleVersion ||
        s.flags != t.flags || s.special != t.special || s.globalVolume != t.globalVolume ||
        s.mixVolume != t.mixVolume || s.panSeparation != t.panSeparation ||
        std::memcmp(s.channelPan, t.channelPan, sizeof s.channelPan) != 0 ||
        std::memcmp(s.channelVolume, t.channelVolume, sizeof s.channelVolume) != 0)
        return "headers differ";
    if (std::memcmp(a.orderTable, b.orderTable, sizeof a.orderTable) != 0 ||
        std::memcmp(a.orders, b.orders, sizeof a.orders) != 0)
        return "orders differ";
    if (std::memcmp(a.pans, b.pans, sizeof a.pans) != 0) return "pans differ";
    if (std::strcmp(a.title(), b.title()) != 0) return "titles differ";
    if (b.file != nullptr) return "copy holds a file";
    if (b.itPatterns == nullptr || b.instruments == nullptr ||
        (a.sampleCount > 0 && (b.samples == nullptr || b.sampleInfo == nullptr)))
        return "copy has no arrays";
    for (int p = 0; p < a.patternCount; ++p) {
        const ItPattern& x = a.itPatterns[p];
        const ItPattern& y = b.itPatterns[p];
        if (x.rows != y.rows || x.channels != y.channels ||
            (x.cells == nullptr) != (y.cells == nullptr))
            return faultAt("pattern differs:", p);
        if (x.cells == nullptr) continue;
        if (x.cells == y.cells) return faultAt("pattern shared, not copied:", p);
        if (std::memcmp(x.cells, y.cells, size_t(x.rows * x.channels) * sizeof(ItCell)) != 0)
            return faultAt("pattern cells differ:", p);
    }
    for (int i = 0; i < a.instrumentCount; ++i)
        if (!sameInstrument(a.instruments[i], b.instruments[i]))
            return faultAt("instrument differs:", i + 1);
    for (int k = 0; k < a.sampleCount; ++k) {
        if (!sameSampleInfo(a.sampleInfo[k], b.sampleInfo[k]))
            return faultAt("sample info differs:", k + 1);
        if (std::string fault = findSampleCopyFault(a.samples[k], b.samples[k], k + 1);
            !fault.empty())
            return fault;
    }
    return "";
}

} // namespace gf1
