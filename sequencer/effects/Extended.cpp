// Effect E: sixteen sub-commands chosen by the high nibble of the parameter.
#include "sequencer/effects/Actions.h"

namespace gf1::effects {

namespace {

constexpr EffectActions extendedTable[] = {
    {nullptr, nullptr},             // E0 -
    {slidePeriodUpFine, nullptr},   // E1 fine portamento up
    {slidePeriodDownFine, nullptr}, // E2 fine portamento down
    {setGlissando, nullptr},        // E3 glissando control
    {setVibratoWaveform, nullptr},  // E4 vibrato waveform
    {setFinetune, nullptr},         // E5 set finetune
    {loopPattern, nullptr},         // E6 pattern loop
    {setTremoloWaveform, nullptr},  // E7 tremolo waveform
    {setPanFromLowNibble, nullptr}, // E8 set pan
    {nullptr, retriggerNote},       // E9 retrigger
    {raiseVolumeFine, nullptr},     // EA fine volume up
    {lowerVolumeFine, nullptr},     // EB fine volume down
    {nullptr, cutNote},             // EC note cut
    {nullptr, delayNote},           // ED note delay
    {delayPattern, nullptr},        // EE pattern delay
    {nullptr, nullptr},             // EF -
};
static_assert(sizeof(extendedTable) / sizeof(extendedTable[0]) == 16);

} // namespace

void runExtendedRow(Channel& channel) {
    if (ChannelAction action = extendedTable[channel.paramX].rowAction) action(channel);
}

void runExtendedTick(Channel& channel) {
    if (ChannelAction action = extendedTable[channel.paramX].tickAction) action(channel);
}

} // namespace gf1::effects
