// The voice engine: per-voice block rendering between events. A block runs to the next end
// test that fires and to the next ramp end, so the inner loops carry no tests: positions and
// volumes are affine in the frame number in between. A short loop is the exception: its turns
// raise nothing the mixing needs, so one fetch wraps them all. The rules are those of the voice
// registers 0x00-0x0D.
#include "emu/gf1/VoiceEngine.h"

#include "emu/gf1/Interpolation.h"
#include "emu/gf1/VoiceKernels.h"
#include "emu/gf1/VolumeLaw.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace gf1 {

using namespace voicebits;

static_assert(std::endian::native == std::endian::little, "card memory words are little-endian");

namespace {

constexpr uint32_t ADDRESS_MASK = 0xFFFFF;
constexpr uint64_t POSITION_SPAN = uint64_t{1} << 29;
constexpr uint32_t REGION_WORDS = 0x20000; // a 16-bit voice's word addresses wrap in 128 K words
// Below this many turns of a loop per block, ending a fetch run at each turn costs less than
// wrapping every group of frames.
constexpr uint64_t MIN_LOOP_TURNS = 8;

// --- Fetching samples ---------------------------------------------------------------------

// 16-bit data: the voice's addresses count words inside one 256 KB bank.
inline uint32_t wordByte(uint32_t address) {
    return (address & 0xC0000) | ((address & 0x1FFFF) << 1);
}

inline int32_t fetch16(const uint8_t* memory, uint32_t address) {
    int16_t word;
    std::memcpy(&word, memory + wordByte(address), sizeof word);
    return word;
}

inline int32_t interpolate8(const uint8_t* memory, uint32_t position) {
    uint32_t address = position >> 9;
    return mix8(int8_t(memory[address]), int8_t(memory[address + 1]),
                weightOf(position)); // memory[0x100000] is the guard byte
}

inline int32_t interpolate16(const uint8_t* memory, uint32_t position) {
    uint32_t address = position >> 9;
    return mix16(fetch16(memory, address), fetch16(memory, (address + 1) & ADDRESS_MASK),
                 weightOf(position));
}

inline uint32_t stepped(uint32_t position, uint32_t distance, bool backward) {
    return (backward ? position - distance : position + distance) & POSITION_MASK;
}

// Any run: every frame wraps its position and maps its addresses.
void fetchAnyRun(const Voice& voice, const uint8_t* memory, uint32_t frames, int16_t* out) {
    bool backward = voice.backward();
    bool data16 = (voice.control & DATA16) != 0;
    for (uint32_t i = 0; i < frames; ++i) {
        uint32_t at = stepped(voice.position, i * voice.increment(), backward);
        out[i] = int16_t(data16 ? interpolate16(memory, at) : interpolate8(memory, at));
    }
}

void fetchRun(const Voice& voice, const uint8_t* memory, uint32_t frames, int16_t* out) {
    uint32_t increment = voice.increment();
    uint32_t position = voice.position;
    // The fast loops compute whole groups of frames; the positions of the extra ones must also
    // stay clear of the accumulator's wrap.
    uint32_t computed = (frames + FETCH_GROUP - 1) / FETCH_GROUP * FETCH_GROUP;
    uint64_t distance = uint64_t{computed - 1} * increment;
    bool backward = voice.backward();
    if (backward ? position < distance : position + distance >= POSITION_SPAN)
        return fetchAnyRun(voice, memory, frames, out);
    uint32_t last = uint32_t(backward ? position - distance : position + distance);
    int32_t step = backward ? -int32_t(increment) : int32_t(increment);
    if (!(voice.control & DATA16)) return fetchRun8(memory, position, step, frames, out);
    uint32_t low = std::min(position, last) >> 9;
    uint32_t high = (std::max(position, last) >> 9) + 1;
    if (low / REGION_WORDS != high / REGION_WORDS) return fetchAnyRun(voice, memory, frames, out);
    uint32_t region = low & ~(REGION_WORDS - 1);
    uint32_t offset = wordByte(region) - 2 * region; // modulo 2^32
    fetchRun16(memory, offset, position, step, frames, out);
}

// --- The end test ------------------------------------------------------------------------

// The strict end test: forward past the end, backward below the start.
inline bool beyondLimit(const Voice& voice, uint32_t position) {
    return voice.backward() ? position < voice.start : position > voice.end;
}

// What the chip does when the end test fires; `before` is the position before the step.
void applyWaveEnd(Voice& voice, uint32_t before, uint32_t crossed) {
    bool backward = voice.backward();
    if (voice.control & IRQ_ENABLE) voice.control |= IRQ_PENDING;
    if (voice.control & LOOP) {
        if (voice.control & BIDIRECTIONAL) {
            voice.control ^= BACKWARD;
            voice.position = backward ? voice.start + (voice.start - crossed)
                                      : voice.end - (crossed - voice.end);
        } else {
            voice.position = backward ? voice.end - (voice.start - crossed)
                                      : voice.start + (crossed - voice.end);
        }
        voice.position &= POSITION_MASK;
    } else if (voice.rampControl & ROLLOVER) {
        voice.position = crossed;
    } else {
        voice.control |= STOPPED;
        voice.position = before;
    }
}

// A halted voice does not move but still runs the end test on its position.
inline void haltedEndTest(Voice& voice) {
    if ((voice.control & IRQ_ENABLE) && beyondLimit(voice, voice.position))
        voice.control |= IRQ_PENDING;
}

// A loop entered with the position inside it: one fetch runs across all the turns of the frames,
// and where the voice is after them follows in closed form. False (and nothing done) outside
// that case, or when the frames would pass a limit too rarely to pay.
bool fetchLoopTurns(Voice& voice, const uint8_t* memory, uint32_t frames, int16_t* out) {
    uint8_t control = voice.control;
    if (!(control & LOOP)) return false;
    uint32_t increment = voice.increment();
    uint32_t start = voice.start;
    uint32_t end = voice.end;
    uint32_t position = voice.position;
    if (start > end || position < start || position > end) return false;
    uint32_t length = end - start;
    if (increment == 0 || increment > length) return false;
    uint64_t travel = uint64_t{frames} * increment;
    if (travel < MIN_LOOP_TURNS * uint64_t{length}) return false;
    bool backward = voice.backward();
    bool bidirectional = (control & BIDIRECTIONAL) != 0;
    // The chip's step must not wrap the 29-bit accumulator at a limit the voice passes.
    if ((backward || bidirectional) && start < increment) return false;
    if ((!backward || bidirectional) && end + increment > POSITION_MASK) return false;
    uint32_t offset = 0;
    if (control & DATA16) {
        uint32_t low = start >> 9;
        uint32_t high = (end >> 9) + 1;
        if (low / REGION_WORDS != high / REGION_WORDS) return false;
        uint32_t region = low & ~(REGION_WORDS - 1);
        offset = wordByte(region) - 2 * region;
    }
    LoopRun loop{start, end};
    bool turned;
    if (bidirectional) {
        // Unfolded, d = position - end forward and end - position backward, in [-L, L].
        int64_t unfolded = backward ? int64_t{end} - position : int64_t{position} - end;
        if (control & DATA16)
            fetchBidi16(memory, offset, int32_t(unfolded), increment, loop, frames, out);
        else
            fetchBidi8(memory, int32_t(unfolded), increment, loop, frames, out);
        int64_t moved = unfolded + int64_t(travel);
        turned = moved > (backward ? int64_t{length} : 0);
        int64_t d = (moved + length) % (2 * int64_t{length}) - length;
        voice.position = uint32_t(int64_t{end} - (d < 0 ? -d : d));
        // Having moved, the voice is at the end only going forward, at the start only backward.
        bool nowBackward = d > 0 || d == -int64_t{length};
        voice.control = uint8_t(nowBackward ? voice.control | BACKWARD : voice.control & ~BACKWARD);
    } else {
        int32_t step = backward ? -int32_t(increment) : int32_t(increment);
        if (control & DATA16)
            fetchLoop16(memory, offset, position, step, loop, frames, out);
        else
            fetchLoop8(memory, position, step, loop, frames, out);
        // A turn forward lands in (start, end], backward in [start, end).
        if (!backward) {
            uint64_t unwrapped = position + travel;
            turned = unwrapped > end;
            voice.position =
                uint32_t(turned ? start + 1 + (unwrapped - start - 1) % length : unwrapped);
        } else {
            int64_t unwrapped = int64_t{position} - int64_t(travel);
            turned = unwrapped < int64_t{start};
            voice.position = uint32_t(
                turned ? int64_t{end} - 1 - (int64_t{end} - 1 - unwrapped) % length : unwrapped);
        }
    }
    if (turned && (control & IRQ_ENABLE)) voice.control |= IRQ_PENDING;
    return true;
}

// Samples of the frames, moving the voice on as the frames pass.
void fetchSamples(Voice& voice, const uint8_t* memory, uint32_t frames, int16_t* samples) {
    uint32_t done = 0;
    while (done < frames) {
        if (!voice.moving()) {
            std::fill_n(samples + done, frames - done, int16_t(sampleAt(voice, memory)));
            haltedEndTest(voice);
            return;
        }
        uint32_t remaining = frames - done;
        if (fetchLoopTurns(voice, memory, remaining, samples + done)) return;
        uint32_t endFrame = framesToWaveEnd(voice, remaining);
        uint32_t run = endFrame != 0 ? endFrame : remaining;
        fetchRun(voice, memory, run, samples + done);
        bool backward = voice.backward();
        uint32_t crossed = stepped(voice.position, run * voice.increment(), backward);
        if (endFrame != 0)
            applyWaveEnd(voice, stepped(voice.position, (run - 1) * voice.increment(), backward),
                         crossed);
        else
            voice.position = crossed;
        done += run;
    }
}

// --- Volume and mixing -------------------------------------------------------------------

void mixSteadyVoice(const int16_t* samples, uint32_t frames, uint32_t volume, uint32_t pan,
                    int32_t* left, int32_t* right) {
    mixSteady(samples, frames, sideVolume(volume, pan), sideVolume(volume, 15 - pan), left, right);
}

void addHalted(int32_t sample, uint32_t frames, uint32_t volume, uint32_t pan, int32_t* left,
               int32_t* right) {
    // A voice halted on a zero byte (as most samples end) adds nothing.
    if (sample == 0) return;
    SideVolume l = sideVolume(volume, pan);
    SideVolume r = sideVolume(volume, 15 - pan);
    if (l.audible) addConstant((sample * l.multiplier) >> l.shift, frames, left);
    if (r.audible) addConstant((sample * r.multiplier) >> r.shift, frames, right);
}

RampRun rampRunOf(const Voice& voice) {
    uint32_t shift = 3 * (voice.rampRate >> 6);
    int32_t increment = int32_t(voice.rampIncrement());
    // A phase at or past the period (the rate was changed) steps after the next frame, as the
    // last phase of the period does.
    uint32_t phase = std::min(voice.rampPhase, (1u << shift) - 1);
    return {voice.volume, (voice.rampControl & BACKWARD) ? -increment : increment, phase, shift};
}

// Moves the ramp on by `frames`; when `ends`, the last step of them is the crossing one.
void advanceRamp(Voice& voice, const RampRun& ramp, uint32_t frames, bool ends) {
    uint32_t total = ramp.phase + frames;
    uint32_t steps = total >> ramp.shift;
    voice.rampPhase = total & ((1u << ramp.shift) - 1);
    if (!ends) {
        voice.volume = uint16_t(rampVolume(ramp, frames));
        return;
    }
    voice.volume = uint16_t((ramp.volume + ramp.step * int32_t(steps - 1)) & 0xFFF);
    rampStep(voice);
}

} // namespace

int32_t sampleAt(const Voice& voice, const uint8_t* memory) {
    return (voice.control & DATA16) ? interpolate16(memory, voice.position)
                                    : interpolate8(memory, voice.position);
}

void rampStep(Voice& voice) {
    uint32_t increment = voice.rampIncrement();
    uint32_t low = voice.rampLow();
    uint32_t high = voice.rampHigh();
    uint32_t volume = voice.volume;
    bool down = (voice.rampControl & BACKWARD) != 0;
    // The volume is 12 bits and wraps rather than saturates.
    uint32_t next = (down ? volume - increment : volume + increment) & VOLUME_MASK;
    if (down ? next >= low : next <= high) {
        voice.volume = uint16_t(next);
        return;
    }
    if (voice.rampControl & IRQ_ENABLE) voice.rampControl |= IRQ_PENDING;
    if (voice.rampControl & LOOP) {
        if (voice.rampControl & BIDIRECTIONAL) {
            voice.rampControl ^= BACKWARD;
            next = down ? low + (low - next) : high - (next - high);
        } else {
            next = down ? high - (low - next) : low + (next - high);
        }
        voice.volume = uint16_t(next & VOLUME_MASK);
    } else {
        voice.rampControl |= STOPPED; // the volume keeps its value before the crossing step
    }
}

void renderVoice(Voice& voice, const uint8_t* memory, uint32_t frames, VoiceScratch& scratch,
                 int32_t* left, int32_t* right) {
    if (frames == 0) return;
    int16_t* samples = scratch.samples;
    if (!voice.moving() && !voice.ramping()) {
        // Halted and steady: one constant, fetched once.
        haltedEndTest(voice);
        addHalted(sampleAt(voice, memory), frames, voice.volume, voice.pan, left, right);
        return;
    }
    fetchSamples(voice, memory, frames, samples);
    uint32_t done = 0;
    while (done < frames) {
        uint32_t remaining = frames - done;
        if (!voice.ramping()) {
            mixSteadyVoice(samples + done, remaining, voice.volume, voice.pan, left + done,
                           right + done);
            return;
        }
        uint32_t endFrame = framesToRampEnd(voice, remaining);
        uint32_t run = endFrame != 0 ? endFrame : remaining;
        RampRun ramp = rampRunOf(voice);
        if (ramp.shift <= 3) {
            mixRamping(samples + done, run, ramp, attenuation(voice.pan),
                       attenuation(15u - voice.pan), left + done, right + done);
        } else {
            // One step per 64 frames or more: runs of a steady volume, mixed in integers.
            uint32_t period = 1u << ramp.shift;
            for (uint32_t i = 0; i < run;) {
                uint32_t steady = std::min(run - i, period - ((ramp.phase + i) & (period - 1)));
                mixSteadyVoice(samples + done + i, steady, uint32_t(rampVolume(ramp, i)), voice.pan,
                               left + done + i, right + done + i);
                i += steady;
            }
        }
        advanceRamp(voice, ramp, run, endFrame != 0);
        done += run;
    }
}

uint32_t framesToWaveEnd(const Voice& voice, uint32_t limit) {
    if (limit == 0) return 0;
    if (!voice.moving()) return beyondLimit(voice, voice.position) ? 1 : 0;
    uint64_t increment = voice.increment();
    uint64_t position = voice.position;
    if (increment == 0) return beyondLimit(voice, voice.position) ? 1 : 0;
    // Jump from crossing to crossing; a crossing that wraps the 29-bit accumulator may land on
    // the near side of the limit, and then the voice carries on from there.
    uint64_t frames = 0;
    auto within = [&](uint64_t frame) { return frame <= limit ? uint32_t(frame) : 0; };
    if (!voice.backward()) {
        uint64_t end = voice.end;
        while (frames < limit) {
            uint64_t toFire = position >= end ? 1 : (end - position) / increment + 1;
            if (position + toFire * increment < POSITION_SPAN) return within(frames + toFire);
            uint64_t toWrap = (POSITION_SPAN - position + increment - 1) / increment;
            if (frames + toWrap > limit) return 0;
            uint64_t wrapped = position + toWrap * increment - POSITION_SPAN;
            if (wrapped > end) return uint32_t(frames + toWrap);
            frames += toWrap;
            position = wrapped;
        }
        return 0;
    }
    uint64_t start = voice.start;
    while (frames < limit) {
        uint64_t toFire = position <= start ? 1 : (position - start) / increment + 1;
        if (position >= toFire * increment) return within(frames + toFire);
        uint64_t toWrap = position / increment + 1;
        if (frames + toWrap > limit) return 0;
        uint64_t wrapped = position + POSITION_SPAN - toWrap * increment;
        if (wrapped < start) return uint32_t(frames + toWrap);
        frames += toWrap;
        position = wrapped;
    }
    return 0;
}

uint32_t framesToRampEnd(const Voice& voice, uint32_t limit) {
    if (limit == 0 || !voice.ramping()) return 0;
    uint64_t period = voice.rampPeriod();
    uint64_t firstStep = voice.rampPhase >= period ? 1 : period - voice.rampPhase;
    if (firstStep > limit) return 0;
    uint64_t stepsInLimit = (limit - firstStep) / period + 1;
    auto frameOfStep = [&](uint64_t step) {
        return step <= stepsInLimit ? uint32_t(firstStep + (step - 1) * period) : 0;
    };
    uint64_t increment = voice.rampIncrement();
    uint64_t low = voice.rampLow();
    uint64_t high = voice.rampHigh();
    uint64_t volume = voice.volume;
    bool down = (voice.rampControl & BACKWARD) != 0;
    if (increment == 0) return (down ? volume < low : volume > high) ? frameOfStep(1) : 0;
    // As for positions: jump to the crossing; a crossing that wraps the 12-bit volume may land
    // on the near side of the limit.
    uint64_t steps = 0;
    while (steps < stepsInLimit) {
        if (!down) {
            uint64_t toFire = volume >= high ? 1 : (high - volume) / increment + 1;
            if (volume + toFire * increment <= VOLUME_MASK) return frameOfStep(steps + toFire);
            uint64_t wrapped = volume + toFire * increment - (VOLUME_MASK + 1);
            if (wrapped > high) return frameOfStep(steps + toFire);
            steps += toFire;
            volume = wrapped;
        } else {
            uint64_t toFire = volume <= low ? 1 : (volume - low) / increment + 1;
            if (volume >= toFire * increment) return frameOfStep(steps + toFire);
            uint64_t wrapped = volume + (VOLUME_MASK + 1) - toFire * increment;
            if (wrapped < low) return frameOfStep(steps + toFire);
            steps += toFire;
            volume = wrapped;
        }
    }
    return 0;
}

} // namespace gf1
