// Where and when the voice starts the note: sample offset, retrigger and note delay.
#include "sequencer/Player.h"
#include "sequencer/effects/Actions.h"

namespace gf1::effects {

void setSampleOffset(Channel& channel) {
    channel.sampleOffset = channel.param * 256;
}

// Effects 0x20..0x2F carry a volume of 4..64 in their number.
void setSampleOffsetAndVolume(Channel& channel) {
    channel.sampleOffset = channel.param * 256;
    channel.volume = int8_t((channel.effect - 0x20) * 4 + 4);
    channel.outVolume = channel.volume;
}

// The countdown is not reset when a row starts: the retrigger rhythm runs on across rows.
void retriggerNote(Channel& channel) {
    if (channel.paramY == 0) return;
    if (channel.retrigCount == 0) {
        channel.trigger = 1;
        channel.retrigCount = channel.paramY;
    }
    --channel.retrigCount;
}

// Clearing the trigger on the other ticks holds back the note the row itself triggered.
void delayNote(Channel& channel) {
    channel.trigger = player.currentTick == channel.paramY ? 1 : 0;
}

} // namespace gf1::effects
