// A song's samples on the card in the forms and the order of its plan.
#include "device/gus/CardPlan.h"
#include "device/gus/GusDevice.h"
#include "device/gus/SampleReduction.h"

namespace gf1 {

bool GusDevice::mayCrossBanks(const Song& song, const Sample& sample) {
    return song.samplesMayBeReduced && (sample.flags & SAMPLE_16BIT) == 0;
}

// The card's heap runs the plan's rules in the plan's order on the forms it chose, so each
// sample lands where the plan put it.
SoundError GusDevice::placeAsPlanned(Song& song, const CardPlan& plan) {
    // Whatever an earlier upload left is not on this card (samples of no length keep theirs).
    for (int32_t k = 0; k < plan.sampleCount; ++k)
        if (song.samples[k].length != 0) restoreLoopOffsets(song.samples[k]);
    for (int32_t i = 0; i < plan.placed; ++i) {
        Sample& sample = song.samples[plan.order[i]];
        const SamplePlan& form = plan.samples[plan.order[i]];
        if (form.narrow) narrowSample(sample);
        for (uint8_t h = 0; h < form.halvings; ++h)
            halveSampleRate(sample);
        if (SoundError result = placeSample(sample, mayCrossBanks(song, sample)); result != SND_OK)
            return result;
    }
    return SND_OK;
}

} // namespace gf1
