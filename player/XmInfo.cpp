// The XM summary: the header's counts and flags first, then one line per instrument and one
// per sample with data.
#include "player/XmInfo.h"

#include <string>

namespace gf1 {

namespace {

// Names as the file holds them, made printable and without the trailing padding.
std::string printable(const char* name) {
    // Reads up to a NUL, so the name must be terminated. Bytes from 0x80 up become '.' whether
    // char is signed or not: they fail one bound or the other.
    std::string text;
    for (const char* c = name; *c != '\0'; ++c)
        text += *c >= 0x20 && *c < 0x7F ? *c : '.';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

const char* loopName(uint8_t kind) {
    switch (kind) {
    case XM_LOOP_FORWARD: return "forward loop";
    case XM_LOOP_PINGPONG: return "ping-pong loop";
    default: return "not looped";
    }
}

// The text brings its own leading comma, so the caller can append it directly and an envelope that
// is off leaves no trace. Four points with sustain at 2 and no loop give ", volume envelope 4
// points, sustain 2".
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

void printXmInfo(const XmSong& song, std::FILE* out) {
    // Counts only samples that have data, so the samples line can show less than song.sampleCount.
    int withData = 0;
    for (int k = 0; k < song.sampleCount; ++k)
        withData += song.samples[k].length != 0;

    std::fprintf(out, "format: XM\n");
    std::fprintf(out, "tracker: %s\n", printable(song.trackerName).c_str());
    std::fprintf(out, "name: %s\n", printable(song.moduleName).c_str());
    std::fprintf(out, "channels: %d\n", song.channelCount);
    std::fprintf(out, "declared channels: %d\n", song.declaredChannels);
    std::fprintf(out, "song length: %d\n", song.songLength);
    std::fprintf(out, "restart position: %d\n", song.restartPosition);
    std::fprintf(out, "patterns: %d\n", song.patternCount);
    std::fprintf(out, "frequencies: %s\n", song.linearFrequencies ? "linear" : "Amiga");
    std::fprintf(out, "speed: %d\n", song.initialSpeed);
    std::fprintf(out, "BPM: %d\n", song.initialBpm);
    std::fprintf(out, "instruments: %d\n", song.instrumentCount);
    std::fprintf(out, "samples: %d\n", withData);
    for (int i = 0; i < song.instrumentCount; ++i) {
        const XmInstrument& ins = song.instruments[i];
        // An instrument without samples is still listed if it has a name. Skipped ones leave gaps
        // in the numbering, as i + 1 stays the instrument's place in the song.
        if (ins.sampleCount == 0 && ins.name[0] == '\0') continue;
        std::string vibrato;
        // Shown only when depth and rate are both nonzero; otherwise the string stays empty and
        // adds nothing to the line.
        if (ins.vibratoDepth != 0 && ins.vibratoRate != 0)
            vibrato = ", auto-vibrato type " + std::to_string(ins.vibratoType) + " depth " +
                      std::to_string(ins.vibratoDepth) + " rate " +
                      std::to_string(ins.vibratoRate) + " sweep " +
                      std::to_string(ins.vibratoSweep);
        // The count here is the instrument's own and includes empty samples, so these counts can
        // add up to more than the samples line above. The temporary strings behind c_str() live
        // until the call returns.
        std::fprintf(out, "instrument %3d: \"%s\", %d samples%s%s, fadeout %u%s\n", i + 1,
                     printable(ins.name).c_str(), ins.sampleCount,
                     envelopeText("volume", ins.volumeEnvelope).c_str(),
                     envelopeText("panning", ins.panningEnvelope).c_str(), ins.fadeout,
                     vibrato.c_str());
        for (int s = 0; s < ins.sampleCount; ++s) {
            // An instrument's samples lie side by side from firstSample, and samples and
            // sampleInfo share that index: with firstSample 5, the third sample is entry 7 in
            // both.
            const Sample& sample = song.samples[ins.firstSample + s];
            const XmSampleInfo& info = song.sampleInfo[ins.firstSample + s];
            // Empty samples get no line, but s + 1 still counts them, so a listed number is the
            // sample's slot in the instrument.
            if (sample.length == 0) continue;
            std::fprintf(out,
                         "  sample %2d: \"%s\", length %u, loop start %u, loop length %u, %s, "
                         "%s, volume %u, finetune %d, relative note %d, pan %u\n",
                         s + 1, printable(info.name).c_str(), sample.length, sample.loopStart,
                         sample.loopLength, (sample.flags & SAMPLE_16BIT) ? "16-bit" : "8-bit",
                         loopName(info.loopKind), sample.volume, info.finetune, info.relativeNote,
                         info.pan);
        }
    }
}

} // namespace gf1
