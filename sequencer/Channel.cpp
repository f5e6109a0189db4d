// What a pattern cell does to its channel: a new sample and volume, a note, a portamento target.
#include "sequencer/Channel.h"

#include "sequencer/Player.h"
#include "song/PeriodTable.h"

namespace gf1 {

namespace {

constexpr uint8_t TONE_PORTAMENTO = 0x03;
constexpr uint8_t TONE_PORTAMENTO_VOLUME_SLIDE = 0x05;

} // namespace

void Channel::reset() {
    *this = Channel{};
    pan = 7;
}

void Channel::decodeCell(const PatternCell& cell) {
    effect = cell.effect;
    param = cell.param;
    paramX = param >> 4;
    paramY = param & 0x0F;

    if (cell.sample >= 1 && cell.sample <= player.sampleCount) {
        sample = uint8_t(cell.sample - 1);
        const Sample& s = player.samples[sample];
        volume = int8_t(s.volume);
        finetuneBase = s.finetuneBase;
    }

    // Codes 1 and 122 up lie outside the 60 notes of a row, and a song without samples has
    // nothing a note could start: both count as no note.
    if (cell.note >= 2 && cell.note <= 2 * NOTES_PER_ROW + 1 && player.sampleCount > 0) {
        int n = (cell.note >> 1) - 1;
        int32_t target = periodTable[finetuneBase + n];
        if (effect == TONE_PORTAMENTO || effect == TONE_PORTAMENTO_VOLUME_SLIDE) {
            // The sounding note goes on and slides; note keeps the last triggered one.
            portaTarget = target == period ? 0 : target;
            if (target != period) portaDown = target < period ? 1 : 0;
        } else {
            trigger = 1;
            period = target;
            note = uint8_t(n);
        }
    }

    // Ends whatever offset arpeggio, vibrato or tremolo left from the previous row.
    outPeriod = period;
    outVolume = volume;
}

} // namespace gf1
