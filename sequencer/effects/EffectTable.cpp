// Dispatch of a channel's effect: one row action and one tick action per effect number.
#include "sequencer/effects/Actions.h"

namespace gf1 {

namespace {

using namespace effects;

// Indexed by effect number; 0x30 and above have no action and never index the table.
constexpr EffectActions effectTable[] = {
    {nullptr, playArpeggio},              // 0x00 arpeggio
    {nullptr, slidePeriodUp},             // 0x01 portamento up
    {nullptr, slidePeriodDown},           // 0x02 portamento down
    {nullptr, slideToNote},               // 0x03 tone portamento
    {nullptr, playVibrato},               // 0x04 vibrato
    {nullptr, slideToNoteAndVolume},      // 0x05 tone portamento and volume slide
    {nullptr, playVibratoAndSlideVolume}, // 0x06 vibrato and volume slide
    {nullptr, playTremolo},               // 0x07 tremolo
    {runPanOrDsmRow, runDsmTick},         // 0x08 pan (MOD), sub-commands (DSM)
    {setSampleOffset, nullptr},           // 0x09 sample offset
    {nullptr, slideVolume},               // 0x0A volume slide
    {jumpToPosition, nullptr},            // 0x0B position jump
    {setVolume, nullptr},                 // 0x0C set volume
    {breakPattern, nullptr},              // 0x0D pattern break
    {runExtendedRow, runExtendedTick},    // 0x0E extended, by high nibble
    {setSpeedOrTempo, nullptr},           // 0x0F speed or tempo
    {nullptr, nullptr},                   // 0x10 -
    {nullptr, slidePeriodUpWide},         // 0x11 wide portamento up
    {nullptr, slidePeriodDownWide},       // 0x12 wide portamento down
    {moveOnCircle, nullptr},              // 0x13 circle position
    {nullptr, nullptr},                   // 0x14 -
    {nullptr, nullptr},                   // 0x15 -
    {nullptr, nullptr},                   // 0x16 -
    {nullptr, nullptr},                   // 0x17 -
    {nullptr, nullptr},                   // 0x18 -
    {nullptr, nullptr},                   // 0x19 -
    {nullptr, nullptr},                   // 0x1A -
    {nullptr, nullptr},                   // 0x1B -
    {effects::setMasterVolume, nullptr},  // 0x1C set master volume
    {raiseMasterVolume, nullptr},         // 0x1D master volume up
    {lowerMasterVolume, nullptr},         // 0x1E master volume down
    {nullptr, nullptr},                   // 0x1F -
    {setSampleOffsetAndVolume, nullptr},  // 0x20 sample offset, volume 4
    {setSampleOffsetAndVolume, nullptr},  // 0x21 sample offset, volume 8
    {setSampleOffsetAndVolume, nullptr},  // 0x22 sample offset, volume 12
    {setSampleOffsetAndVolume, nullptr},  // 0x23 sample offset, volume 16
    {setSampleOffsetAndVolume, nullptr},  // 0x24 sample offset, volume 20
    {setSampleOffsetAndVolume, nullptr},  // 0x25 sample offset, volume 24
    {setSampleOffsetAndVolume, nullptr},  // 0x26 sample offset, volume 28
    {setSampleOffsetAndVolume, nullptr},  // 0x27 sample offset, volume 32
    {setSampleOffsetAndVolume, nullptr},  // 0x28 sample offset, volume 36
    {setSampleOffsetAndVolume, nullptr},  // 0x29 sample offset, volume 40
    {setSampleOffsetAndVolume, nullptr},  // 0x2A sample offset, volume 44
    {setSampleOffsetAndVolume, nullptr},  // 0x2B sample offset, volume 48
    {setSampleOffsetAndVolume, nullptr},  // 0x2C sample offset, volume 52
    {setSampleOffsetAndVolume, nullptr},  // 0x2D sample offset, volume 56
    {setSampleOffsetAndVolume, nullptr},  // 0x2E sample offset, volume 60
    {setSampleOffsetAndVolume, nullptr},  // 0x2F sample offset, volume 64
};
constexpr unsigned EFFECT_COUNT = sizeof(effectTable) / sizeof(effectTable[0]);
static_assert(EFFECT_COUNT == 0x30);

} // namespace

void Channel::rowEffect() {
    sampleOffset = 0; // an offset lasts one row
    if (effect >= EFFECT_COUNT) return;
    if (effects::ChannelAction action = effectTable[effect].rowAction) action(*this);
}

void Channel::tickEffect() {
    if (effect >= EFFECT_COUNT) return;
    if (effects::ChannelAction action = effectTable[effect].tickAction) action(*this);
}

} // namespace gf1
