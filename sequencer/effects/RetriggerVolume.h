// The volume step of a retrigger with volume change (S3M and IT Qxy, XM Rxy): one table of x.
#pragma once

namespace gf1::effects {

// The volume after a retrigger whose x is `x`; the caller clamps it to 0..64.
constexpr int retriggerVolume(int volume, int x) {
    switch (x) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return volume - (1 << (x - 1)); // 1, 2, 4, 8, 16 down
    case 6: return volume * 2 / 3;
    case 7: return volume / 2;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: return volume + (1 << (x - 9)); // 1, 2, 4, 8, 16 up
    case 14: return volume * 3 / 2;
    case 15: return volume * 2;
    default: return volume;
    }
}

} // namespace gf1::effects
