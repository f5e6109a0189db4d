// The summary lines of an IT song: versions, mode and settings, what the card can't play, then
// each instrument and each sample.
#include "song/ItSong.h"
#include "song/PrintableText.h"

#include <string>

namespace gf1 {

namespace {

// IT y.xx is 0x0yxx; other trackers number themselves from 0x1000 up.
std::string versionText(uint16_t version) {
    char text[48];
    if (version < 0x1000)
        std::snprintf(text, sizeof text, "Impulse Tracker %x.%02x", version >> 8, version & 0xFF);
    else
        std::snprintf(text, sizeof text, "another tracker (0x%04x)", version);
    return text;
}

constexpr uint8_t COMMAND_Z = 26; // MIDI macros, by default the filter's cutoff and resonance

const char* const actionNames[] = {"cut", "continue", "note off", "fade"};
const char* const checkNames[] = {"off", "note", "sample", "instrument"};
const char* const checkActionNames[] = {"cut", "note off", "fade"};

std::string envelopeText(const char* what, const ItEnvelope& e) {
    if ((e.flags & IT_ENVELOPE_ON) == 0) return "";
    std::string text =
        std::string(", ") + what + " envelope " + std::to_string(e.nodeCount) + " nodes";
    if (e.flags & IT_ENVELOPE_LOOP)
        text += ", loop " + std::to_string(e.loopStart) + "-" + std::to_string(e.loopEnd);
    if (e.flags & IT_ENVELOPE_SUSTAIN)
        text += ", sustain " + std::to_string(e.sustainStart) + "-" + std::to_string(e.sustainEnd);
    if (e.flags & IT_ENVELOPE_CARRY) text += ", carry";
    return text;
}

std::string loopText(const char* what, uint8_t kind, uint32_t start, uint32_t length,
                     uint32_t frameBytes) {
    if (kind == IT_LOOP_NONE) return "";
    return std::string(", ") + what + " " + std::to_string(start / frameBytes) + ".." +
           std::to_string((start + length) / frameBytes) +
           (kind == IT_LOOP_PINGPONG ? " ping-pong" : " forward");
}

} // namespace

void ItSong::writeFacts(std::FILE* out) const {
    std::fprintf(out, "tracker: %s\n", versionText(header.trackerVersion).c_str());
    std::fprintf(out, "compatible with: %s\n", versionText(header.compatibleVersion).c_str());
    std::fprintf(out, "mode: %s, %s slides, %s%s%s\n",
                 header.instrumentMode() ? "instruments" : "samples",
                 header.linearSlides() ? "linear" : "Amiga", header.stereo() ? "stereo" : "mono",
                 header.oldEffects() ? ", old effects" : "",
                 header.compatibleGxx() ? ", compatible Gxx" : "");
    std::fprintf(out, "channels: %d\n", channelCount);
    std::fprintf(out, "song length: %d (%d orders)\n", songLength, orderCount);
    std::fprintf(out, "patterns: %d\n", patternCount);
    std::fprintf(
        out, "speed: %d, tempo: %d, global volume: %d, mixing volume: %d, pan separation: %d\n",
        initialSpeed, initialTempo, header.globalVolume, header.mixVolume, header.panSeparation);
    std::fprintf(out, "instruments: %d%s\n", instrumentCount,
                 instrumentCount > 0 && !header.instrumentMode() ? " (not used in sample mode)"
                                                                 : "");
    int withData = 0, packed = 0, wide = 0, stereo = 0;
    for (int k = 0; k < sampleCount; ++k) {
        if (samples[k].length == 0) continue;
        ++withData;
        packed += sampleInfo[k].compressed;
        wide += (samples[k].flags & SAMPLE_16BIT) != 0;
        stereo += sampleInfo[k].stereo;
    }
    std::fprintf(out, "samples: %d of %d (%d compressed, %d 16-bit)\n", withData, sampleCount,
                 packed, wide);
    if (stereo > 0)
        std::fprintf(out,
                     "stereo samples: %d, mixed to mono at load: a GF1 voice plays one channel\n",
                     stereo);

    // The resonant filter: instruments' initial cutoff and resonance, filter envelopes, Zxx.
    std::string filters;
    auto add = [&filters](const std::string& item) {
        if (!filters.empty()) filters += ", ";
        filters += item;
    };
    for (int i = 0; i < instrumentCount; ++i) {
        const ItInstrument& ins = instruments[i];
        const std::string name = "instrument " + std::to_string(i + 1);
        if (ins.filterCutoff != 0 || ins.filterResonance != 0)
            add(name + " cutoff " + std::to_string(ins.filterCutoff) + " resonance " +
                std::to_string(ins.filterResonance));
        if ((ins.pitchEnvelope.flags & (IT_ENVELOPE_ON | IT_ENVELOPE_FILTER)) ==
            (IT_ENVELOPE_ON | IT_ENVELOPE_FILTER))
            add(name + " filter envelope");
    }
    int zCells = 0;
    for (int p = 0; p < patternCount; ++p)
        for (int row = 0; row < rowsOf(p); ++row)
            for (int c = 0; c < itPatterns[p].channels; ++c)
                zCells += cellAt(p, row, c).command == COMMAND_Z;
    if (zCells > 0) add(std::to_string(zCells) + " cells of Zxx");
    if (!filters.empty())
        std::fprintf(out, "filter: %s; the GF1 has no filter, so none of it is heard\n",
                     filters.c_str());
}

const char* ItSong::sampleName(int32_t index) const {
    if (index < 0 || index >= sampleCount || sampleInfo == nullptr) return "";
    return sampleInfo[index].name;
}

void ItSong::writeParts(std::FILE* out) const {
    for (int i = 0; i < instrumentCount; ++i) {
        const ItInstrument& ins = instruments[i];
        std::string duplicate;
        if (ins.duplicateCheckType != IT_DUPLICATE_OFF)
            duplicate = std::string(", duplicate ") + checkNames[ins.duplicateCheckType] + " " +
                        checkActionNames[ins.duplicateCheckAction];
        std::fprintf(
            out, "instrument %3d: \"%s\"%s, NNA %s%s, fadeout %u%s%s%s\n", i + 1,
            printableText(ins.name).c_str(), ins.oldLayout ? " (old layout)" : "",
            actionNames[ins.newNoteAction], duplicate.c_str(), ins.fadeout,
            envelopeText("volume", ins.volumeEnvelope).c_str(),
            envelopeText("pan", ins.panEnvelope).c_str(),
            envelopeText((ins.pitchEnvelope.flags & IT_ENVELOPE_FILTER) ? "filter" : "pitch",
                         ins.pitchEnvelope)
                .c_str());
    }
    for (int k = 0; k < sampleCount; ++k) {
        const Sample& s = samples[k];
        const ItSampleInfo& info = sampleInfo[k];
        if (s.length == 0) {
            // Trackers write messages into the names of empty samples; they are shown too.
            if (info.name[0] != '\0')
                std::fprintf(out, "sample %2d: \"%s\"\n", k + 1, printableText(info.name).c_str());
            continue;
        }
        const uint32_t frameBytes = (s.flags & SAMPLE_16BIT) != 0 ? 2 : 1;
        std::string storage = frameBytes == 2 ? "16-bit" : "8-bit";
        if (info.compressed)
            storage += info.doubleDelta ? ", IT2.15 compressed" : ", IT2.14 compressed";
        if (info.stereo) storage += ", stereo mixed to mono";
        if (info.unsignedSource) storage += ", unsigned";
        std::string vibrato;
        if (info.vibratoDepth != 0)
            vibrato = ", auto-vibrato speed " + std::to_string(info.vibratoSpeed) + " depth " +
                      std::to_string(info.vibratoDepth) + " rate " +
                      std::to_string(info.vibratoRate);
        std::fprintf(
            out,
            "sample %2d: \"%s\", length %u, %s%s%s, volume %u, global volume %u, C-5 %u Hz%s\n",
            k + 1, printableText(info.name).c_str(), s.length / frameBytes, storage.c_str(),
            loopText("loop", info.loopKind, s.loopStart, s.loopLength, frameBytes).c_str(),
            loopText("sustain loop", info.sustainKind, info.sustainStart, info.sustainLength,
                     frameBytes)
                .c_str(),
            s.volume, info.globalVolume, s.c4Speed, vibrato.c_str());
    }
}

} // namespace gf1
