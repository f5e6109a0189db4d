// Pan effects: set pan by either nibble, and the circle position that moves pan and volume
// together.
#include "sequencer/effects/Actions.h"

namespace gf1::effects {

void setPanFromHighNibble(Channel& channel) {
    channel.pan = channel.paramX;
}

void setPanFromLowNibble(Channel& channel) {
    channel.pan = channel.paramY;
}

// The parameter walks one closed path: its quarter q and step s within it give a point whose
// pan runs 7..14, 15..8, 8..1, 0..7 while the volume falls 64..1 and climbs back to 63.
void moveOnCircle(Channel& channel) {
    int quarter = channel.param >> 6;
    int step = channel.param & 63;
    int a = step >> 3;
    int b = step >> 1;
    switch (quarter) {
    case 0:
        channel.pan = uint8_t(7 + a);
        channel.volume = int8_t(64 - b);
        break;
    case 1:
        channel.pan = uint8_t(15 - a);
        channel.volume = int8_t(32 - b);
        break;
    case 2:
        channel.pan = uint8_t(8 - a);
        channel.volume = int8_t(b + 1);
        break;
    default:
        channel.pan = uint8_t(a);
        channel.volume = int8_t(b + 32);
        break;
    }
    channel.outVolume = channel.volume;
}

} // namespace gf1::effects
