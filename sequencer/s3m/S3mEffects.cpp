// Scream Tracker 3's notes and commands A..Z on a channel, from its technical notes and manual.
#include "sequencer/Player.h"
#include "sequencer/effects/RetriggerVolume.h"
#include "sequencer/effects/Waveforms.h"
#include "sequencer/s3m/S3mPlayback.h"
#include "song/Song.h"

#include <algorithm>

namespace gf1::s3m {

namespace {

// Octave 0 periods of the twelve semitones.
constexpr int32_t semitonePeriods[12] = {1712, 1616, 1524, 1440, 1356, 1280,
                                         1208, 1140, 1076, 1016, 960,  907};
// S2x: the C-4 speeds of the sixteen finetunes.
constexpr uint32_t finetuneSpeeds[16] = {7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
                                         8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757};
constexpr uint32_t PERIOD_CLOCK = 14317056; // Hz x ST3 period
// The Amiga's three octaves in ST3 units (its periods 856 down to 113, times 4); without
// that flag a period only stays where a frequency can come from it.
constexpr int32_t AMIGA_LOWEST = 856 * 4, AMIGA_HIGHEST = 113 * 4;
constexpr int32_t LOWEST_PERIOD = 0x7FFFFF, HIGHEST_PERIOD = 64;

constexpr uint8_t A = command('A'), B = command('B'), C = command('C'), D = command('D'),
                  E = command('E'), F = command('F'), G = command('G'), H = command('H'),
                  I = command('I'), J = command('J'), K = command('K'), L = command('L'),
                  O = command('O'), Q = command('Q'), R = command('R'), S = command('S'),
                  T = command('T'), U = command('U'), V = command('V'), X = command('X');

// ST3 keeps one parameter per channel, the last non-zero one of any command; a zero on these
// takes it (pinned by S3mMemory.SharedBetweenCommands and S3mMemory.EveryCommandStores).
bool sharesMemory(uint8_t cmd) {
    switch (cmd) {
    case D:
    case E:
    case F:
    case I:
    case J:
    case K:
    case L:
    case Q:
    case R:
    case S: return true;
    default: return false;
    }
}

int32_t clampPeriod(int32_t period) {
    if ((player.formatFlags & S3M_AMIGA_LIMITS) != 0)
        return std::clamp(period, AMIGA_HIGHEST, AMIGA_LOWEST);
    return std::clamp(period, HIGHEST_PERIOD, LOWEST_PERIOD);
}

void setVolume(Channel& channel, int volume) {
    channel.volume = int8_t(std::clamp(volume, 0, MAX_VOLUME));
}

// Whether the cell decoded last started a note: O moves only the start of its own row's note.
bool rowStartedNote = false;

// The note, instrument and volume of a cell, now or at the tick of a note delay.
void applyNote(Channel& channel, uint8_t note, uint8_t instrument, uint8_t volume) {
    if (instrument >= 1 && instrument <= player.sampleCount) {
        // An instrument alone switches the sample and its volume without a new start.
        channel.sample = uint8_t(instrument - 1);
        const Sample& s = player.samples[channel.sample];
        setVolume(channel, s.volume);
        channel.c4Speed = s.c4Speed;
    }
    if (note == NOTE_CUT) {
        setVolume(channel, 0);
        channel.noteStopped = 1;
    } else if (note != NOTE_NONE && (note & 0x0F) < 12 && player.sampleCount > 0) {
        const int n = (note >> 4) * 12 + (note & 0x0F);
        const int32_t target = notePeriod(n, channel.c4Speed);
        const bool porta = channel.effect == G || channel.effect == L;
        if (porta && channel.period != 0) {
            channel.portaTarget = target; // the sounding note slides there, no new start
        } else if (target != 0) {
            rowStartedNote = true;
            channel.trigger = 1;
            channel.noteStopped = 0;
            channel.vibratoOffset = 0;
            channel.period = clampPeriod(target);
            channel.portaTarget = 0;
            channel.note = uint8_t(n);
            channel.retrigCount = 0;
            channel.sampleOffset = 0;
        }
    }
    if (volume <= MAX_VOLUME) setVolume(channel, volume);
    channel.outPeriod = channel.period;
}

// D, K and L. Fine slides (DxF up, DFy down) act once on the first tick; the others on every
// later tick, and on the first too in songs of the oldest trackers. D0F and DF0 are no fine
// slides but slides by 15 on every tick, the first included (Measured; pinned by
// S3mVolumeSlide.ByTick).
void slideVolume(Channel& channel, bool firstTick, bool fineAllowed) {
    const int x = channel.paramX, y = channel.paramY;
    const bool fineUp = fineAllowed && y == 0x0F && x != 0;
    const bool fineDown = fineAllowed && x == 0x0F && y != 0 && !fineUp;
    if (fineUp || fineDown) {
        if (firstTick) setVolume(channel, channel.volume + (fineUp ? x : -y));
        return;
    }
    const bool byFifteen = fineAllowed && (x == 0x0F || y == 0x0F);
    if (firstTick && !byFifteen && (player.formatFlags & S3M_FAST_VOLUME_SLIDES) == 0) return;
    if (y == 0)
        setVolume(channel, channel.volume + x);
    else if (x == 0)
        setVolume(channel, channel.volume - y);
    // both nibbles set and no fine slide: ST3 leaves that undefined; nothing happens
}

// E (down, the period grows) and F (up): xx per later tick in units of 4, FFx / EFx fine (x
// units of 4, once), FEx / EEx extra fine (x units, once).
void slidePitch(Channel& channel, bool firstTick, int sign) {
    const int p = channel.param;
    int32_t step = 0;
    if (p >= 0xF0)
        step = firstTick ? (p & 0x0F) * 4 : 0;
    else if (p >= 0xE0)
        step = firstTick ? (p & 0x0F) : 0;
    else
        step = firstTick ? 0 : p * 4;
    if (step == 0 || channel.period == 0) return;
    channel.period = clampPeriod(channel.period + sign * step);
}

void stepPortamento(Channel& channel) {
    if (channel.portaTarget == 0 || channel.period == 0) return;
    const int32_t step = channel.portaSpeed * 4;
    if (channel.period < channel.portaTarget)
        channel.period = std::min(channel.period + step, channel.portaTarget);
    else
        channel.period = std::max(channel.period - step, channel.portaTarget);
    if (channel.period == channel.portaTarget) channel.portaTarget = 0;
}

void rememberVibrato(Channel& channel) {
    if (channel.paramX != 0) channel.vibratoSpeed = uint8_t(channel.paramX * 4);
    if (channel.paramY != 0) channel.vibratoDepth = channel.paramY;
}

// H depth in Amiga units like MOD's 4xy, that is four ST3 units; U is four times finer.
int32_t vibratoOffset(Channel& channel, int shift) {
    const int8_t position = channel.vibratoPos;
    const int amplitude = effects::waveAmplitude(channel.waveforms & 0x0F, position);
    const int32_t delta = (amplitude * channel.vibratoDepth) >> shift;
    channel.vibratoPos = int8_t(uint8_t(position + channel.vibratoSpeed));
    return position >= 0 ? delta : -delta;
}

// Oxx: 256 frames a step. At or past a looped sample's loop end the start folds into the loop,
// as if the sample had looped up to there (pinned by S3mOffset.FoldsIntoTheLoop).
int32_t startOffset(const Sample& s, uint8_t steps) {
    uint32_t bytes = uint32_t(steps) * 256 * ((s.flags & SAMPLE_16BIT) != 0 ? 2 : 1);
    // At the full rate, as the offset counts: the card may hold the sample at a lower one.
    const uint32_t loopStart = s.loopStartOffset() << s.rateShift;
    const uint32_t loopEnd = s.loopEndOffset() << s.rateShift;
    if ((s.flags & SAMPLE_LOOPED) != 0 && loopEnd > loopStart && bytes >= loopEnd)
        bytes = (bytes - loopStart) % (loopEnd - loopStart) + loopStart;
    return int32_t(bytes);
}

void runRowSubcommand(Channel& channel) {
    const int x = channel.paramY;
    switch (channel.paramX) {
    case 0x2: channel.c4Speed = finetuneSpeeds[x]; break;
    case 0x3: channel.waveforms = uint8_t((channel.waveforms & 0xF0) | x); break;
    case 0x4: channel.waveforms = uint8_t((channel.waveforms & 0x0F) | x << 4); break;
    case 0x8: channel.pan = uint8_t(x); break;
    case 0xB:
        if (x == 0) {
            player.loopRow = player.row;
        } else {
            if (player.loopCount > 0)
                --player.loopCount;
            else
                player.loopCount = x;
            if (player.loopCount != 0) rowFlow.loopTo = player.loopRow;
        }
        break;
    case 0xE:
        if (player.patternDelay == 0) player.patternDelay = x;
        break;
    default: break; // S0 filter, S1 glissando, SA stereo, SF funk repeat: not in ST3 either
    }
}

} // namespace

// The octave divides after the multiplication: shifting the table's period first, as the
// technical notes write it, loses up to 41 cents in octave 5 and 98 in octave 6, and ST3 sounds
// in tune. Measured; pinned by S3mPitch.NotePeriodsAndFrequencies.
int32_t notePeriod(int note, uint32_t c4Speed) {
    if (c4Speed == 0 || note < 0) return 0;
    const int64_t divisor = int64_t(c4Speed) << (note / 12);
    return int32_t(8363LL * 16 * semitonePeriods[note % 12] / divisor);
}

void decodeCell(Channel& channel, const uint8_t* cell) {
    const uint8_t note = cell[0], instrument = cell[1], volume = cell[2], cmd = cell[3];
    uint8_t info = cell[4];
    if (cmd != 0 && info != 0)
        channel.sharedParam = info;
    else if (sharesMemory(cmd))
        info = channel.sharedParam;
    channel.effect = cmd;
    channel.param = info;
    channel.paramX = info >> 4;
    channel.paramY = info & 0x0F;
    channel.delayTick = 0;
    channel.sampleOffset = 0;
    channel.outPeriod = channel.period;
    if (cmd != H && cmd != K && cmd != U) channel.vibratoOffset = 0; // the pitch comes back
    rowStartedNote = false;

    // SDx: the cell waits for tick x, the old note sounding until then. ST3 counts those ticks
    // from 1, so the cell of an SD0 never comes (pinned by S3mSubcommands.CutAndDelay).
    const bool delayed = cmd == S && channel.paramX == 0xD;
    if (delayed && (note != NOTE_NONE || instrument != 0 || volume != VOLUME_NONE)) {
        channel.delayTick = channel.paramY;
        channel.delayedNote = note;
        channel.delayedInstrument = instrument;
        channel.delayedVolume = volume;
        return;
    }
    applyNote(channel, note, instrument, volume);
}

void rowEffect(Channel& channel) {
    const uint8_t p = channel.param;
    switch (channel.effect) {
    case A:
        if (p != 0) player.speed = p;
        break;
    case B: rowFlow.jumpTo = p < player.songLength ? p : 0; break;
    case C: {
        const int row = 10 * channel.paramX + channel.paramY;
        rowFlow.breakTo = row < ROWS_PER_PATTERN ? row : 0;
        break;
    }
    case D: slideVolume(channel, true, true); break;
    case K: slideVolume(channel, true, false); break;
    case L: slideVolume(channel, true, false); break;
    case E: slidePitch(channel, true, +1); break;
    case F: slidePitch(channel, true, -1); break;
    case G:
        if (p != 0) channel.portaSpeed = p;
        break;
    case H:
    case U: rememberVibrato(channel); break;
    case O:
        if (rowStartedNote) channel.sampleOffset = startOffset(player.samples[channel.sample], p);
        break;
    case R:
        if (channel.paramX != 0) channel.tremoloSpeed = uint8_t(channel.paramX * 4);
        if (channel.paramY != 0) channel.tremoloDepth = channel.paramY;
        break;
    case S: runRowSubcommand(channel); break;
    case T:
        if (p >= 0x20) {
            player.tempo = p;
            player.tempoChanged = 1;
        }
        break;
    case V: player.globalVolume = std::min<int>(p, MAX_VOLUME); break;
    case X:
        if (p <= 0x80) channel.pan = uint8_t(std::min<int>(p, 0x7F) >> 3); // 0xA4 surround: no
        break;
    default: break;
    }
}

void tickChannel(Channel& channel) {
    const int32_t tick = player.currentTick;
    const bool later = tick != 0;
    int32_t outPeriod = channel.period;
    int volume = channel.volume;
    bool silenced = false;

    if (channel.delayTick != 0 && tick == channel.delayTick) {
        channel.delayTick = 0;
        applyNote(channel, channel.delayedNote, channel.delayedInstrument, channel.delayedVolume);
        outPeriod = channel.period;
        volume = channel.volume;
    }

    switch (channel.effect) {
    case D:
        if (later) slideVolume(channel, false, true);
        volume = channel.volume;
        break;
    case E:
        if (later) slidePitch(channel, false, +1);
        outPeriod = channel.period;
        break;
    case F:
        if (later) slidePitch(channel, false, -1);
        outPeriod = channel.period;
        break;
    case G:
    case L:
        if (later) stepPortamento(channel);
        if (channel.effect == L && later) slideVolume(channel, false, false);
        outPeriod = channel.period;
        volume = channel.volume;
        break;
    case H:
    case K:
    case U:
        if (channel.effect == K && later) slideVolume(channel, false, false);
        volume = channel.volume;
        // The first tick keeps the offset of the tick before and leaves the position where it
        // is. Measured; pinned by S3mVibrato.HeldOnTheRowsFirstTick.
        if (later) channel.vibratoOffset = vibratoOffset(channel, channel.effect == U ? 7 : 5);
        outPeriod = channel.period + channel.vibratoOffset;
        break;
    case I: {
        const int on = channel.paramX != 0 ? channel.paramX : 1;
        const int off = channel.paramY != 0 ? channel.paramY : 1;
        const int at = channel.tremorCount % (on + off);
        silenced = at >= on;
        channel.tremorCount = uint8_t((at + 1) % (on + off));
        break;
    }
    case J: {
        const int k = tick % 3;
        const int offset = k == 0 ? 0 : k == 1 ? channel.paramX : channel.paramY;
        if (offset != 0 && channel.period != 0)
            outPeriod = clampPeriod(notePeriod(channel.note + offset, channel.c4Speed));
        break;
    }
    case Q: {
        const int interval = channel.paramY != 0 ? channel.paramY : 1;
        // A cut sample stays stopped: there is nothing to start again.
        if (later && channel.noteStopped == 0 && ++channel.retrigCount >= interval) {
            channel.retrigCount = 0;
            channel.trigger = 1;
            setVolume(channel, effects::retriggerVolume(channel.volume, channel.paramX));
        }
        volume = channel.volume;
        break;
    }
    case R: {
        const int amplitude = effects::waveAmplitude(channel.waveforms >> 4, channel.tremoloPos);
        const int delta = (amplitude * channel.tremoloDepth) >> 6;
        if (later)
            volume = std::clamp(channel.tremoloPos >= 0 ? volume + delta : volume - delta, 0,
                                MAX_VOLUME);
        if (later) channel.tremoloPos = int8_t(uint8_t(channel.tremoloPos + channel.tremoloSpeed));
        break;
    }
    case S: // SCx stops the sample on tick x; SC0 does nothing (pinned by S3mCut.StopsTheSample)
        if (channel.paramX == 0xC && channel.paramY != 0 && tick == channel.paramY) {
            setVolume(channel, 0);
            volume = 0;
            channel.noteStopped = 1;
        }
        break;
    default: break;
    }

    channel.outPeriod = outPeriod;
    channel.outFrequency = outPeriod > 0 ? PERIOD_CLOCK / uint32_t(outPeriod) : 0;
    // A stopped sample is silent whatever volume the channel is given later.
    const int heard = silenced || channel.noteStopped != 0 ? 0 : volume;
    channel.outVolume = int8_t(heard * player.globalVolume / MAX_VOLUME);
}

} // namespace gf1::s3m
