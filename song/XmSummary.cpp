// The summary lines of an XM song: the header's counts and flags, then each instrument with its
// samples.
#include "song/PrintableText.h"
#include "song/XmSong.h"

#include <string>

namespace gf1 {

namespace {

const char* loopName(uint8_t kind) {
    switch (kind) {
    case XM_LOOP_FORWARD: return "forward loop";
    case XM_LOOP_PINGPONG: return "ping-pong loop";
    default: return "not looped";
    }
}

std::string envelopeText(const char* what, const XmEnvelope& e) {
    if ((e.flags & XM_ENVELOPE_ON) == 0) return "";
    std::string text =
        std::string(", ") + what + " envelope " + std::to_string(e.pointCount) + " points";
    if (e.flags & XM_ENVELOPE_SUSTAIN) text += ", sustain " + std::to_string(e.sustainPoint);
    if (e.flags & XM_ENVELOPE_LOOP)
        text += ", loop " + std::to_string(e.loopStart) + "-" + std::to_string(e.loopEnd);
    return text;
}

} // namespace

void XmSong::writeFacts(std::FILE* out) const {
    int withData = 0;
    for (int k = 0; k < sampleCount; ++k)
        withData += samples[k].length != 0;
    std::fprintf(out, "tracker: %s\n", printableText(trackerName).c_str());
    std::fprintf(out, "channels: %d\n", channelCount);
    std::fprintf(out, "declared channels: %d\n", declaredChannels);
    std::fprintf(out, "song length: %d\n", songLength);
    std::fprintf(out, "restart position: %d\n", restartPosition);
    std::fprintf(out, "patterns: %d\n", patternCount);
    std::fprintf(out, "frequencies: %s\n", linearFrequencies ? "linear" : "Amiga");
    std::fprintf(out, "speed: %d\n", initialSpeed);
    std::fprintf(out, "BPM: %d\n", initialTempo);
    std::fprintf(out, "instruments: %d\n", instrumentCount);
    std::fprintf(out, "samples: %d\n", withData);
}

const char* XmSong::sampleName(int32_t index) const {
    if (index < 0 || index >= sampleCount || sampleInfo == nullptr) return "";
    return sampleInfo[index].name;
}

void XmSong::writeParts(std::FILE* out) const {
    for (int i = 0; i < instrumentCount; ++i) {
        const XmInstrument& ins = instruments[i];
        if (ins.sampleCount == 0 && ins.name[0] == '\0') continue;
        std::string vibrato;
        if (ins.vibratoDepth != 0 && ins.vibratoRate != 0)
            vibrato = ", auto-vibrato type " + std::to_string(ins.vibratoType) + " depth " +
                      std::to_string(ins.vibratoDepth) + " rate " +
                      std::to_string(ins.vibratoRate) + " sweep " +
                      std::to_string(ins.vibratoSweep);
        std::fprintf(out, "instrument %3d: \"%s\", %d samples%s%s, fadeout %u%s\n", i + 1,
                     printableText(ins.name).c_str(), ins.sampleCount,
                     envelopeText("volume", ins.volumeEnvelope).c_str(),
                     envelopeText("panning", ins.panningEnvelope).c_str(), ins.fadeout,
                     vibrato.c_str());
        for (int s = 0; s < ins.sampleCount; ++s) {
            const Sample& sample = samples[ins.firstSample + s];
            const XmSampleInfo& info = sampleInfo[ins.firstSample + s];
            if (sample.length == 0) continue;
            std::fprintf(out,
                         "  sample %2d: \"%s\", length %u, loop start %u, loop length %u, %s, "
                         "%s, volume %u, finetune %d, relative note %d, pan %u\n",
                         s + 1, printableText(info.name).c_str(), sample.length, sample.loopStart,
                         sample.loopLength, (sample.flags & SAMPLE_16BIT) ? "16-bit" : "8-bit",
                         loopName(info.loopKind), sample.volume, info.finetune, info.relativeNote,
                         info.pan);
        }
    }
}

} // namespace gf1
