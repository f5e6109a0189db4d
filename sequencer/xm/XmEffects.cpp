// FastTracker 2's notes, instruments, volume column and effects 0..F, G..X on a channel.
#include "sequencer/Player.h"
#include "sequencer/effects/RetriggerVolume.h"
#include "sequencer/effects/Waveforms.h"
#include "sequencer/xm/XmPlayback.h"
#include "song/XmSong.h"

#include <algorithm>

namespace gf1::xm {

namespace {

constexpr uint8_t G = letter('G'), H = letter('H'), K = letter('K'), L = letter('L'),
                  P = letter('P'), R = letter('R'), T = letter('T'), X = letter('X');
constexpr uint8_t TONE_PORTA = 0x3, TONE_PORTA_SLIDE = 0x5, EXTENDED = 0xE;

bool linear() {
    return state.song->linearFrequencies;
}

void setVolume(Channel& channel, int volume) {
    channel.volume = int8_t(std::clamp(volume, 0, MAX_VOLUME));
}

void setPeriod(Channel& channel, int32_t period) {
    channel.period = clampPeriod(period, linear());
}

// A zero parameter takes the remembered one; a non-zero one is remembered.
uint8_t remember(uint8_t& memory, uint8_t value) {
    if (value != 0) memory = value;
    return memory;
}

bool isTonePorta(const XmCell& cell) {
    return cell.effect == TONE_PORTA || cell.effect == TONE_PORTA_SLIDE || cell.volume >= 0xF0;
}

// E5x: 0 is -128, 8 none, F +112.
int32_t finetuneOf(uint8_t param) {
    return ((param & 0x0F) - 8) * 16;
}

// 4xy, 6xy and the volume column's vibrato.
bool isVibrato(const XmCell& cell) {
    return cell.effect == 0x4 || cell.effect == 0x6 || (cell.volume >> 4) == 0xB;
}

// FT2 counts a row's ticks down, i = speed - tick mod speed, and takes the base note, +x or +y
// by i mod 3; the base at i = 16 and +y above it, so speed 5 plays 0, +x, 0, +y, +x. Measured;
// pinned by XmEffects.ArpeggioCountsDown.
int32_t arpeggioSemitones(int32_t tick, uint8_t hi, uint8_t lo) {
    if (tick == 0 || player.speed <= 0) return 0;
    const int32_t i = player.speed - tick % player.speed;
    if (i == 16) return 0;
    if (i > 16) return lo;
    const int32_t step = i % 3;
    return step == 0 ? 0 : step == 1 ? hi : lo;
}

const XmInstrument* instrumentOf(int32_t number) {
    if (number < 1 || number > state.song->instrumentCount) return nullptr;
    return &state.song->instruments[number - 1];
}

// Volume and pan from the sample, envelopes and fadeout from the top: what an instrument number
// does, with or without a note.
void takeDefaults(Channel& channel, XmChannel& x) {
    if (channel.sample < player.sampleCount) {
        setVolume(channel, player.samples[channel.sample].volume);
        x.panning = state.song->sampleInfo[channel.sample].pan;
    }
    restartEnvelopes(x);
}

void startNote(Channel& channel, XmChannel& x, const XmCell& cell) {
    const int32_t number = cell.instrument != 0 ? cell.instrument : x.instrument;
    const int index = number >= 1 ? state.song->sampleFor(number, cell.note) : -1;
    if (index < 0 || index >= player.sampleCount) {
        // A note for no sample of a valid instrument, or of an invalid one: the channel stops.
        setVolume(channel, 0);
        channel.trigger = 0;
        return;
    }
    const XmSampleInfo& info = state.song->sampleInfo[index];
    const int32_t realNote = cell.note - 1 + info.relativeNote;
    if (realNote < 0 || realNote > 118) return;
    channel.sample = uint16_t(index);
    x.realNote = realNote;
    // E5x on the note's own row tunes that note.
    const bool setsFinetune = cell.effect == EXTENDED && (cell.param >> 4) == 0x5;
    x.finetune = setsFinetune ? finetuneOf(cell.param) : info.finetune;
    setPeriod(channel, notePeriod(realNote, x.finetune, linear()));
    channel.portaTarget = 0;
    channel.note = cell.note;
    channel.trigger = 1;
    channel.sampleOffset = 0;
    channel.retrigCount = 0;
    x.vibratoDelta = 0;
    if ((channel.waveforms & 0x04) == 0) channel.vibratoPos = 0;
    if ((channel.waveforms & 0x40) == 0) channel.tremoloPos = 0;
    if (cell.instrument != 0) takeDefaults(channel, x);
    restartEnvelopes(x);
    x.autoVibratoTicks = 0;
    x.autoVibratoPos = 0;
}

void applyCell(Channel& channel, XmChannel& x, const XmCell& cell) {
    const bool porta = isTonePorta(cell);
    if (cell.instrument != 0) {
        if (instrumentOf(cell.instrument) == nullptr) {
            if (cell.note >= 1 && cell.note <= XM_NOTES && !porta) {
                setVolume(channel, 0); // an invalid instrument's note cuts the channel
                channel.trigger = 0;
                return;
            }
        } else {
            x.instrument = cell.instrument;
        }
    }
    if (cell.note == XM_KEY_OFF) {
        keyOff(channel);
    } else if (cell.note >= 1 && cell.note <= XM_NOTES) {
        if (porta && channel.period != 0) {
            const int index = state.song->sampleFor(x.instrument, cell.note);
            const int32_t relative = index >= 0 && index < player.sampleCount
                                         ? state.song->sampleInfo[index].relativeNote
                                         : 0;
            channel.portaTarget =
                clampPeriod(notePeriod(cell.note - 1 + relative, x.finetune, linear()), linear());
        } else {
            startNote(channel, x, cell);
        }
    }
    // An instrument number without a new start takes the sample's volume and pan again.
    if (cell.instrument != 0 && instrumentOf(cell.instrument) != nullptr &&
        (cell.note == 0 || porta))
        takeDefaults(channel, x);
    if (cell.volume >= 0x10 && cell.volume <= 0x50) setVolume(channel, cell.volume - 0x10);
    if (cell.volume >= 0xC0 && cell.volume <= 0xCF) x.panning = uint8_t((cell.volume & 0x0F) << 4);
    channel.outPeriod = channel.period;
}

void slideVolume(Channel& channel, uint8_t param) {
    if ((param >> 4) != 0)
        setVolume(channel, channel.volume + (param >> 4));
    else
        setVolume(channel, channel.volume - (param & 0x0F));
}

void tonePorta(Channel& channel) {
    if (channel.portaTarget == 0) return;
    const int32_t step = int32_t(channel.portaSpeed) * 4;
    if (channel.period < channel.portaTarget)
        channel.period = std::min(channel.period + step, channel.portaTarget);
    else
        channel.period = std::max(channel.period - step, channel.portaTarget);
}

void vibrato(Channel& channel, XmChannel& x) {
    const int amplitude = effects::waveAmplitude(channel.waveforms & 3, channel.vibratoPos);
    const int32_t delta = amplitude * channel.vibratoDepth / 32;
    x.vibratoDelta = channel.vibratoPos >= 0 ? delta : -delta;
    channel.vibratoPos = int8_t(channel.vibratoPos + channel.vibratoSpeed * 4);
}

void tremolo(Channel& channel, XmChannel& x) {
    const int amplitude = effects::waveAmplitude((channel.waveforms >> 4) & 3, channel.tremoloPos);
    const int32_t delta = amplitude * channel.tremoloDepth / 64;
    x.tremoloDelta = channel.tremoloPos >= 0 ? delta : -delta;
    channel.tremoloPos = int8_t(channel.tremoloPos + channel.tremoloSpeed * 4);
}

void rememberVibrato(Channel& channel, uint8_t param) {
    if ((param >> 4) != 0) channel.vibratoSpeed = param >> 4;
    if ((param & 0x0F) != 0) channel.vibratoDepth = param & 0x0F;
}

void retrigger(Channel& channel) {
    channel.trigger = 1;
    channel.sampleOffset = 0;
    restartEnvelopes(extra(channel));
}

// The volume column's per-tick part.
void volumeColumnTick(Channel& channel, XmChannel& x) {
    const uint8_t v = x.volumeColumn, n = v & 0x0F;
    switch (v >> 4) {
    case 0x6: setVolume(channel, channel.volume - n); break;
    case 0x7: setVolume(channel, channel.volume + n); break;
    case 0xB:
        if (n != 0) channel.vibratoDepth = n;
        vibrato(channel, x);
        break;
    case 0xD: x.panning = uint8_t(std::max(0, x.panning - n)); break;
    case 0xE: x.panning = uint8_t(std::min(255, x.panning + n)); break;
    case 0xF: tonePorta(channel); break;
    default: break;
    }
}

} // namespace

void keyOff(Channel& channel) {
    XmChannel& x = extra(channel);
    x.keyOn = false;
}

void decodeCell(Channel& channel, const XmCell& cell) {
    XmChannel& x = extra(channel);
    channel.effect = cell.effect;
    channel.param = cell.param;
    channel.paramX = cell.param >> 4;
    channel.paramY = cell.param & 0x0F;
    x.volumeColumn = cell.volume;
    // While a vibrato runs, the row's first tick keeps the offset of the tick before; the pitch
    // comes back when it stops. Measured; pinned by XmEffects.VibratoHeldOnTheRowsFirstTick.
    if (!isVibrato(cell)) x.vibratoDelta = 0;
    x.tremoloDelta = 0;
    x.arpeggioSemitones = 0;
    channel.delayTick = 0;
    if (cell.effect == EXTENDED && channel.paramX == 0xD && channel.paramY != 0) {
        channel.delayTick = channel.paramY; // the whole cell waits for its tick
        x.delayed = cell;
        return;
    }
    applyCell(channel, x, cell);
}

void rowEffect(Channel& channel) {
    XmChannel& x = extra(channel);
    const uint8_t param = channel.param, hi = channel.paramX, lo = channel.paramY;
    const uint8_t v = x.volumeColumn;
    // The volume column first: its row part.
    switch (v >> 4) {
    case 0x8: setVolume(channel, channel.volume - (v & 0x0F)); break;
    case 0x9: setVolume(channel, channel.volume + (v & 0x0F)); break;
    case 0xA:
        if ((v & 0x0F) != 0) channel.vibratoSpeed = v & 0x0F;
        break;
    case 0xF:
        if ((v & 0x0F) != 0) channel.portaSpeed = uint8_t((v & 0x0F) << 4);
        break;
    default: break;
    }
    switch (channel.effect) {
    case 0x1: remember(x.portaUp, param); break;
    case 0x2: remember(x.portaDown, param); break;
    case 0x3:
        if (param != 0) channel.portaSpeed = param;
        break;
    case 0x4: rememberVibrato(channel, param); break;
    case 0x5:
    case 0x6:
    case 0xA: remember(x.volumeSlide, param); break;
    case 0x7:
        if (hi != 0) channel.tremoloSpeed = hi;
        if (lo != 0) channel.tremoloDepth = lo;
        break;
    case 0x8: x.panning = param; break;
    case 0x9:
        if (remember(x.offset, param) != 0 && channel.trigger != 0) {
            const Sample& s = player.samples[channel.sample];
            const int32_t bytes = ((s.flags & SAMPLE_16BIT) != 0 ? 2 : 1) * 256 * x.offset;
            // At the full rate, as the file counts: the card may hold the sample at a lower one.
            const bool within = uint64_t(bytes) < s.fullRateLength();
            if (within)
                channel.sampleOffset = bytes;
            else
                setVolume(channel, 0); // past the end nothing plays
            if (!within) channel.trigger = 0;
        }
        break;
    case 0xB: state.jumpTo = param; break;
    case 0xC: setVolume(channel, param); break;
    case 0xD: state.breakTo = hi * 10 + lo; break;
    case 0xF:
        if (param >= 0x20) {
            player.tempo = param;
            player.tempoChanged = 1;
        } else if (param != 0) {
            player.speed = param;
        }
        break;
    case EXTENDED:
        switch (hi) {
        case 0x1: setPeriod(channel, channel.period - 4 * remember(x.fineUp, lo)); break;
        case 0x2: setPeriod(channel, channel.period + 4 * remember(x.fineDown, lo)); break;
        case 0x3: channel.glissando = lo; break;
        case 0x4: channel.waveforms = uint8_t((channel.waveforms & 0xF0) | lo); break;
        case 0x5: x.finetune = finetuneOf(lo); break;
        case 0x6:
            if (lo == 0) {
                x.loopRow = player.row;
                state.nextPatternRow = player.row;
            } else if (x.loopLeft == 0) {
                x.loopLeft = lo;
                state.loopTo = x.loopRow;
            } else if (--x.loopLeft != 0) {
                state.loopTo = x.loopRow;
            }
            break;
        case 0x7: channel.waveforms = uint8_t((channel.waveforms & 0x0F) | (lo << 4)); break;
        case 0xA: setVolume(channel, channel.volume + remember(x.fineVolumeUp, lo)); break;
        case 0xB: setVolume(channel, channel.volume - remember(x.fineVolumeDown, lo)); break;
        case 0xC:
            if (lo == 0) setVolume(channel, 0);
            break;
        case 0xE:
            if (player.patternDelay == 0) player.patternDelay = lo;
            break;
        default: break;
        }
        break;
    default: break;
    }
    if (channel.effect == G) player.globalVolume = std::min<int>(param, MAX_VOLUME);
    if (channel.effect == H) remember(x.globalSlide, param);
    if (channel.effect == K && param == 0) keyOff(channel);
    if (channel.effect == L) x.volumeTick = x.panningTick = param;
    if (channel.effect == P) remember(x.panSlide, param);
    if (channel.effect == R) {
        if (hi != 0) x.retrig = uint8_t((x.retrig & 0x0F) | (hi << 4));
        if (lo != 0) x.retrig = uint8_t((x.retrig & 0xF0) | lo);
    }
    if (channel.effect == T) remember(x.tremor, param);
    if (channel.effect == X && hi == 1)
        setPeriod(channel, channel.period - remember(x.extraFineUp, lo));
    if (channel.effect == X && hi == 2)
        setPeriod(channel, channel.period + remember(x.extraFineDown, lo));
}

void tickEffect(Channel& channel, int32_t tick) {
    XmChannel& x = extra(channel);
    if (tick != 0) x.vibratoDelta = 0; // the first tick holds a running vibrato's offset
    x.tremoloDelta = 0;
    x.arpeggioSemitones = 0;
    if (channel.delayTick != 0 && tick == channel.delayTick) {
        channel.delayTick = 0;
        applyCell(channel, x, x.delayed);
    }
    const uint8_t param = channel.param, hi = channel.paramX, lo = channel.paramY;
    if (channel.effect == 0 && param != 0) x.arpeggioSemitones = arpeggioSemitones(tick, hi, lo);
    if (tick == 0) return;
    volumeColumnTick(channel, x);
    switch (channel.effect) {
    case 0x1: setPeriod(channel, channel.period - 4 * x.portaUp); break;
    case 0x2: setPeriod(channel, channel.period + 4 * x.portaDown); break;
    case 0x3: tonePorta(channel); break;
    case 0x4: vibrato(channel, x); break;
    case 0x5:
        tonePorta(channel);
        slideVolume(channel, x.volumeSlide);
        break;
    case 0x6:
        vibrato(channel, x);
        slideVolume(channel, x.volumeSlide);
        break;
    case 0x7: tremolo(channel, x); break;
    case 0xA: slideVolume(channel, x.volumeSlide); break;
    case EXTENDED:
        if (hi == 0x9 && lo != 0 && tick % lo == 0) retrigger(channel);
        if (hi == 0xC && tick == lo) setVolume(channel, 0);
        break;
    default: break;
    }
    if (channel.effect == H) {
        const int slide =
            (x.globalSlide >> 4) != 0 ? (x.globalSlide >> 4) : -(x.globalSlide & 0x0F);
        player.globalVolume = std::clamp(player.globalVolume + slide, 0, MAX_VOLUME);
    }
    if (channel.effect == K && tick == param) keyOff(channel);
    if (channel.effect == P) {
        const int slide = (x.panSlide >> 4) != 0 ? (x.panSlide >> 4) : -(x.panSlide & 0x0F);
        x.panning = uint8_t(std::clamp(x.panning + slide, 0, 255));
    }
    if (channel.effect == R && (x.retrig & 0x0F) != 0) {
        if (++channel.retrigCount >= (x.retrig & 0x0F)) {
            channel.retrigCount = 0;
            setVolume(channel, effects::retriggerVolume(channel.volume, x.retrig >> 4));
            retrigger(channel);
        }
    }
    if (channel.effect == T) {
        const int on = (x.tremor >> 4) + 1, off = (x.tremor & 0x0F) + 1;
        channel.tremorCount = uint8_t((channel.tremorCount + 1) % (on + off));
        if (channel.tremorCount >= on) x.tremoloDelta = -MAX_VOLUME;
    }
}

} // namespace gf1::xm
