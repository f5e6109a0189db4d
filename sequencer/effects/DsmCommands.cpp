// Effect 8: pan in MOD songs, sixteen sub-commands by the high nibble in DSM songs.
#include "sequencer/Player.h"
#include "sequencer/effects/Actions.h"

namespace gf1::effects {

namespace {

constexpr int32_t MOD_EFFECTS = 0;
constexpr int32_t DSM_EFFECTS = 1;

constexpr EffectActions dsmTable[] = {
    {setPanFromLowNibble, nullptr}, // 80 set pan
    {nullptr, raiseSampleVolume},   // 81 sample volume up, every tick
    {raiseSampleVolume, nullptr},   // 82 sample volume up, once
    {nudgePeriodUp, nullptr},       // 83 pitch up: period - y, not below 54
    {nudgePeriodDown, nullptr},     // 84 pitch down: period + y, not above 1814
    {nullptr, nullptr},             // 85 -
    {nullptr, nullptr},             // 86 -
    {nullptr, nullptr},             // 87 -
    {nullptr, nullptr},             // 88 -
    {nullptr, nullptr},             // 89 -
    {nullptr, nullptr},             // 8A -
    {nullptr, nullptr},             // 8B -
    {nullptr, nullptr},             // 8C -
    {nullptr, nullptr},             // 8D -
    {nullptr, nullptr},             // 8E -
    {nullptr, nullptr},             // 8F -
};
static_assert(sizeof(dsmTable) / sizeof(dsmTable[0]) == 16);

} // namespace

// Any effect set other than the two known ones does nothing.
void runPanOrDsmRow(Channel& channel) {
    if (player.effectSet == MOD_EFFECTS) {
        setPanFromHighNibble(channel);
    } else if (player.effectSet == DSM_EFFECTS) {
        if (ChannelAction action = dsmTable[channel.paramX].rowAction) action(channel);
    }
}

void runDsmTick(Channel& channel) {
    if (player.effectSet != DSM_EFFECTS) return;
    if (ChannelAction action = dsmTable[channel.paramX].tickAction) action(channel);
}

} // namespace gf1::effects
