// Master-volume effects of DSM songs: they change the Player's value, never the song's.
#include "sequencer/Player.h"
#include "sequencer/effects/Actions.h"

#include <algorithm>

namespace gf1::effects {

namespace {

constexpr int MAX_MASTER_VOLUME = 255;

} // namespace

void setMasterVolume(Channel& channel) {
    player.masterVolume = channel.param;
}

void raiseMasterVolume(Channel& channel) {
    player.masterVolume = std::min(player.masterVolume + channel.param, MAX_MASTER_VOLUME);
}

void lowerMasterVolume(Channel& channel) {
    player.masterVolume = std::max(player.masterVolume - channel.param, 0);
}

} // namespace gf1::effects
