// The voice table of the formats without background notes: channel n on voice n.
#include "sequencer/VoiceTable.h"

#include "sequencer/FormatRules.h"
#include "sequencer/Player.h"
#include "song/Song.h"

#include <algorithm>

namespace gf1 {

void fillVoicesFromChannels(Player& p) {
    const int32_t count = p.channelCount < MAX_VOICES ? p.channelCount : MAX_VOICES;
    p.voices.count = count;
    const bool hertz = p.pitchInHertz != 0;
    for (int32_t n = 0; n < count; ++n) {
        const Channel& channel = p.channels[n];
        VoiceOutput& voice = p.voices.voices[n];
        voice.sample = p.samples != nullptr && channel.sample < p.sampleCount
                           ? &p.samples[channel.sample]
                           : nullptr;
        voice.offset = channel.sampleOffset;
        voice.pitch = hertz ? int32_t(channel.outFrequency) : channel.outPeriod;
        voice.volume = channel.outVolume;
        voice.pan = channel.pan;
        voice.trigger = channel.trigger;
        voice.flags = hertz ? VOICE_PITCH_IN_HERTZ : 0;
    }
}

VoiceNeed voiceNeed(Song& song) {
    const FormatRules* rules = rulesFor(song.effectSet);
    if (rules != nullptr && rules->poolVoicesFor != nullptr)
        return {std::clamp(rules->poolVoicesFor(song), 1, MAX_VOICES), true};
    return {std::clamp(song.channelCount, 0, MAX_VOICES), false};
}

} // namespace gf1
