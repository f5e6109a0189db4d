// The voice bitmap: voices are handed out lowest first and given back by mask.
#include "device/SoundDevice.h"

namespace gf1 {

int32_t SoundDevice::allocVoice() {
    for (int32_t voice = 0; voice < voiceCount && voice < 32; ++voice) {
        uint32_t bit = uint32_t(1) << voice;
        if ((voiceMap & bit) == 0) {
            voiceMap |= bit;
            return voice;
        }
    }
    return -1;
}

void SoundDevice::releaseVoice(uint32_t mask) {
    voiceMap &= ~mask;
}

void SoundDevice::resetVoices() {
    voiceMap = 0;
    for (int32_t voice = 0; voice < voiceCount && voice < 32; ++voice)
        voiceMap |= uint32_t(1) << voice;
}

} // namespace gf1
