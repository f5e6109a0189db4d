// Which samples an IT song can play: a channel plays, for each note, the sample its last
// instrument's keyboard gives that note, or in sample mode the sample it was last given.
#include "song/ItSong.h"

#include <algorithm>

namespace gf1 {

void ItSong::findPlayableSamples(bool* playable) const {
    for (int k = 0; k < sampleCount; ++k)
        playable[k] = false;
    const int channels = std::min(channelCount, IT_MAX_CHANNELS);
    for (int channel = 0; channel < channels; ++channel) {
        bool given[256] = {};           // instrument (or, in sample mode, sample) numbers
        bool played[IT_NOTES + 1] = {}; // notes 1..120
        bool anyNote = false;
        // Every entry of the list but the skip and end marks: a jump may land past an end mark.
        for (int i = 0; i < orderCount; ++i) {
            const uint8_t pattern = orderTable[i];
            if (pattern == IT_ORDER_SKIP || pattern == IT_ORDER_END) continue;
            for (int row = 0; row < rowsOf(pattern); ++row) {
                const ItCell& cell = cellAt(pattern, row, channel);
                given[cell.instrument] = true;
                if (cell.note >= 1 && cell.note <= IT_NOTES) played[cell.note] = anyNote = true;
            }
        }
        for (int number = 1; number < 256 && anyNote; ++number) {
            if (!given[number]) continue;
            const ItInstrument* ins = header.instrumentMode() ? instrument(number) : nullptr;
            if (!header.instrumentMode()) {
                if (const int k = sampleIndex(number); k >= 0) playable[k] = true;
                continue;
            }
            for (int note = 1; note <= IT_NOTES && ins != nullptr; ++note)
                if (const int k = sampleIndex(ins->keyboard[note - 1].sample);
                    played[note] && k >= 0)
                    playable[k] = true;
        }
    }
}

} // namespace gf1
