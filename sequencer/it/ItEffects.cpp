// IT's commands A..Z and the volume column on a pattern channel: each command's first-tick and
// later-tick parts, with IT's memories (D, K and L share one; E and F one, G too under
// compatible Gxx; H, U and the volume column's vibrato one).
#include "sequencer/Player.h"
#include "sequencer/effects/RetriggerVolume.h"
#include "sequencer/it/ItPlayback.h"
#include "song/ItSong.h"

#include <algorithm>

namespace gf1::it {

namespace {

using Action = void (*)(int host);

// The row's command and its memory for host h.
struct Context {
    Host& host;
    uint8_t param;
    uint8_t x() const { return param >> 4; }
    uint8_t y() const { return param & 0x0F; }
};

Context contextOf(int h) {
    Host& host = state.hosts[h];
    return {host, host.cell.param};
}

uint8_t remember(uint8_t& memory, uint8_t param) {
    if (param != 0) memory = param;
    return memory;
}

uint8_t& portaMemory(Host& host) {
    return state.compatibleGxx ? host.pitchSlide : host.portaSpeed;
}

// The four-way slide of D, N, W and (mirrored) P on a row's first tick: DxF up by x and DFx down
// by x at once; D0F and DF0 slide by 15 at once as well as on every later tick.
int slideAtOnce(uint8_t p) {
    const int x = p >> 4, y = p & 0x0F;
    if (x == 0x0F && y == 0) return 15;
    if (x == 0 && y == 0x0F) return -15;
    if (y == 0x0F) return x;
    if (x == 0x0F) return -y;
    return 0;
}

// The same slide on a later tick: Dx0 up, D0x down, tested in that order.
int slidePerTick(uint8_t p) {
    const int x = p >> 4, y = p & 0x0F;
    if (y == 0) return x;
    if (x == 0) return -y;
    return 0;
}

void addVolume(Host& host, int change) {
    host.volume = std::clamp(host.volume + change, 0, MAX_VOLUME);
}

// Whether pitch a sounds above pitch b.
bool above(int32_t a, int32_t b) {
    return state.linear ? a > b : a < b;
}

void slideToTarget(Host& host, int speed) {
    if (host.portaTarget == 0 || host.pitch == 0 || speed == 0) return;
    const int units = 4 * speed;
    if (above(host.portaTarget, host.pitch)) {
        host.pitch = slidePitch(host.pitch, units);
        if (!above(host.portaTarget, host.pitch)) host.pitch = host.portaTarget;
    } else if (above(host.pitch, host.portaTarget)) {
        host.pitch = slidePitch(host.pitch, -units);
        if (!above(host.pitch, host.portaTarget)) host.pitch = host.portaTarget;
    }
}

void vibrate(Host& host) {
    host.vibratoDelta = wave(host.vibratoWave, host.vibratoPosition) * host.vibratoDepth / 64;
    host.vibratoPosition = uint8_t(host.vibratoPosition + host.vibratoSpeed);
}

// H and U: the speed steps 4x through the wave; the depth is 4y (U: y), doubled under old
// effects, which also keep the row's first tick still.
void rememberVibrato(Host& host, uint8_t p, int depthScale) {
    if ((p >> 4) != 0) host.vibratoSpeed = uint8_t(4 * (p >> 4));
    if ((p & 0x0F) != 0)
        host.vibratoDepth = uint8_t((p & 0x0F) * depthScale * (state.oldEffects ? 2 : 1));
}

// The pan positions of S8x.
int panOfNibble(int x) {
    return (x * 64 + 7) / 15;
}

void setPan(Host& host, int pan) {
    host.pan = std::clamp(pan, 0, 64);
    host.surround = false;
}

// The row's first tick, by command.

void setSpeed(int h) {
    if (const uint8_t p = contextOf(h).param; p != 0) player.speed = p;
}
void jump(int h) {
    state.jumpTo = contextOf(h).param;
}
void breakRow(int h) {
    state.breakTo = contextOf(h).param; // hex, unlike ST3
}
void volumeSlideRow(int h) {
    Context c = contextOf(h);
    addVolume(c.host, slideAtOnce(remember(c.host.volumeSlide, c.param)));
}
void volumeSlideTick(int h) {
    Host& host = state.hosts[h];
    addVolume(host, slidePerTick(host.volumeSlide));
}
void pitchSlideRow(int h, int direction) {
    Context c = contextOf(h);
    const uint8_t p = remember(c.host.pitchSlide, c.param);
    if (p >= 0xF0)
        c.host.pitch = slidePitch(c.host.pitch, direction * 4 * (p & 0x0F));
    else if (p >= 0xE0)
        c.host.pitch = slidePitch(c.host.pitch, direction * (p & 0x0F));
}
void pitchDownRow(int h) {
    pitchSlideRow(h, -1);
}
void pitchUpRow(int h) {
    pitchSlideRow(h, 1);
}
void pitchSlideTick(int h, int direction) {
    Host& host = state.hosts[h];
    if (host.pitchSlide < 0xE0)
        host.pitch = slidePitch(host.pitch, direction * 4 * host.pitchSlide);
}
void pitchDownTick(int h) {
    pitchSlideTick(h, -1);
}
void pitchUpTick(int h) {
    pitchSlideTick(h, 1);
}
void portamentoRow(int h) {
    Context c = contextOf(h);
    remember(portaMemory(c.host), c.param);
}
void portamentoTick(int h) {
    Host& host = state.hosts[h];
    slideToTarget(host, portaMemory(host));
}
void vibratoRow(int h) {
    Context c = contextOf(h);
    rememberVibrato(c.host, c.param, 4);
    if (!state.oldEffects) vibrate(c.host);
}
void vibratoTick(int h) {
    vibrate(state.hosts[h]);
}
void fineVibratoRow(int h) {
    Context c = contextOf(h);
    rememberVibrato(c.host, c.param, 1);
    if (!state.oldEffects) vibrate(c.host);
}
void tremorTick(int h) {
    Host& host = state.hosts[h];
    int on = host.tremor >> 4, off = host.tremor & 0x0F;
    if (state.oldEffects) {
        ++on;
        ++off;
    }
    on = std::max(on, 1);
    off = std::max(off, 1);
    const int at = host.tremorCount % (on + off);
    host.tremorSilent = at >= on;
    host.tremorCount = (at + 1) % (on + off);
}
void tremorRow(int h) {
    Context c = contextOf(h);
    remember(c.host.tremor, c.param);
    tremorTick(h);
}
void arpeggioTick(int h) {
    Host& host = state.hosts[h];
    const int k = state.tick % 3;
    host.arpeggio = k == 0 ? 0 : k == 1 ? host.arpeggioParam >> 4 : host.arpeggioParam & 0x0F;
}
void arpeggioRow(int h) {
    Context c = contextOf(h);
    remember(c.host.arpeggioParam, c.param);
    arpeggioTick(h);
}
void vibratoVolumeRow(int h) {
    Host& host = state.hosts[h];
    if (!state.oldEffects) vibrate(host);
    volumeSlideRow(h);
}
void vibratoVolumeTick(int h) {
    vibratoTick(h);
    volumeSlideTick(h);
}
void portamentoVolumeTick(int h) {
    portamentoTick(h);
    volumeSlideTick(h);
}
void channelVolume(int h) {
    Context c = contextOf(h);
    if (c.param <= MAX_VOLUME) c.host.channelVolume = c.param;
}
void channelVolumeSlideRow(int h) {
    Context c = contextOf(h);
    const int change = slideAtOnce(remember(c.host.channelVolumeSlide, c.param));
    c.host.channelVolume = std::clamp(c.host.channelVolume + change, 0, MAX_VOLUME);
}
void channelVolumeSlideTick(int h) {
    Host& host = state.hosts[h];
    const int change = slidePerTick(host.channelVolumeSlide);
    host.channelVolume = std::clamp(host.channelVolume + change, 0, MAX_VOLUME);
}
void sampleOffset(int h) {
    Context c = contextOf(h);
    const uint8_t p = remember(c.host.offset, c.param);
    Note* n = foreground(h);
    if (!c.host.rowNote || n == nullptr) return; // only the row's own note starts elsewhere
    const Sample& s = player.samples[n->sample];
    const uint64_t frames = s.fullRateLength() / ((s.flags & SAMPLE_16BIT) != 0 ? 2 : 1);
    const uint32_t at = uint32_t(c.host.offsetHigh) << 16 | uint32_t(p) << 8;
    // Past the end: ignored; with old effects the note plays from its end.
    if (at < frames)
        n->startFrame = at;
    else if (state.oldEffects)
        n->startFrame = uint32_t(frames);
    n->position = uint64_t(n->startFrame) << 16;
}
void panSlideRow(int h) {
    Context c = contextOf(h);
    c.host.pan = std::clamp(c.host.pan - slideAtOnce(remember(c.host.panSlide, c.param)), 0, 64);
}
void panSlideTick(int h) {
    Host& host = state.hosts[h];
    host.pan = std::clamp(host.pan - slidePerTick(host.panSlide), 0, 64);
}
void retriggerRow(int h) {
    Context c = contextOf(h);
    remember(c.host.retrig, c.param);
}
void retriggerTick(int h) {
    Host& host = state.hosts[h];
    const int every = std::max(host.retrig & 0x0F, 1);
    if (++host.retrigCount < every) return;
    host.retrigCount = 0;
    host.volume =
        std::clamp(effects::retriggerVolume(host.volume, host.retrig >> 4), 0, MAX_VOLUME);
    retrigger(h);
}
void tremolo(Host& host) {
    host.tremoloDelta = wave(host.tremoloWave, host.tremoloPosition) * host.tremoloDepth / 64;
    host.tremoloPosition = uint8_t(host.tremoloPosition + host.tremoloSpeed);
}
void tremoloRow(int h) {
    Context c = contextOf(h);
    if (c.x() != 0) c.host.tremoloSpeed = uint8_t(4 * c.x());
    if (c.y() != 0) c.host.tremoloDepth = uint8_t(4 * c.y());
    if (!state.oldEffects) tremolo(c.host);
}
void tremoloTick(int h) {
    tremolo(state.hosts[h]);
}
void tempoRow(int h) {
    Context c = contextOf(h);
    if (c.param >= 0x20) {
        player.tempo = c.param;
        player.tempoChanged = 1;
    } else {
        remember(c.host.tempoSlide, c.param);
    }
}
void tempoTick(int h) {
    Host& host = state.hosts[h];
    if (host.cell.param >= 0x20) return;
    const int change =
        (host.tempoSlide >> 4) == 1 ? (host.tempoSlide & 0x0F) : -(host.tempoSlide & 0x0F);
    const int tempo = std::clamp(player.tempo + change, 32, 255);
    if (tempo == player.tempo) return;
    player.tempo = tempo;
    player.tempoChanged = 1;
}
void fineVibratoTick(int h) {
    vibratoTick(h);
}
void globalVolume(int h) {
    Context c = contextOf(h);
    if (c.param <= MAX_GLOBAL_VOLUME) state.globalVolume = c.param;
}
void globalVolumeSlideRow(int h) {
    Context c = contextOf(h);
    const int change = slideAtOnce(remember(c.host.globalVolumeSlide, c.param));
    state.globalVolume = std::clamp(state.globalVolume + change, 0, MAX_GLOBAL_VOLUME);
}
void globalVolumeSlideTick(int h) {
    const int change = slidePerTick(state.hosts[h].globalVolumeSlide);
    state.globalVolume = std::clamp(state.globalVolume + change, 0, MAX_GLOBAL_VOLUME);
}
void panPosition(int h) {
    Context c = contextOf(h);
    setPan(c.host, (c.param + 2) >> 2);
}
void panbrello(Host& host) {
    if ((host.panbrelloWave & 3) == 3) {
        // The random wave holds each value for `speed` ticks.
        if (host.panbrelloHold-- <= 0) {
            host.panbrelloValue = wave(3, 0);
            host.panbrelloHold = host.panbrelloSpeed;
        }
        host.panbrelloDelta = host.panbrelloValue * host.panbrelloDepth / 32;
        return;
    }
    host.panbrelloDelta =
        wave(host.panbrelloWave, host.panbrelloPosition) * host.panbrelloDepth / 32;
    host.panbrelloPosition = uint8_t(host.panbrelloPosition + host.panbrelloSpeed);
}
void panbrelloRow(int h) {
    Context c = contextOf(h);
    if (c.x() != 0) c.host.panbrelloSpeed = c.x();
    if (c.y() != 0) c.host.panbrelloDepth = c.y();
    panbrello(c.host);
}
void panbrelloTick(int h) {
    panbrello(state.hosts[h]);
}

// The past notes of host h: S70..S72.
void pastNotes(int h, int action) {
    for (int i = 0; i < state.noteSlots; ++i) {
        Note& n = state.notes[i];
        if (!n.active || !n.background || n.host != h) continue;
        if (action == 0) endNote(i);
        if (action == 1) keyOff(n);
        if (action == 2) noteFade(n);
    }
}

void subcommandRow(int h) {
    Context c = contextOf(h);
    Host& host = c.host;
    const int x = c.x(), y = c.y();
    Note* n = foreground(h);
    switch (x) {
    case 0x3:
        if (y <= 3) host.vibratoWave = uint8_t(y);
        break;
    case 0x4:
        if (y <= 3) host.tremoloWave = uint8_t(y);
        break;
    case 0x5:
        if (y <= 3) host.panbrelloWave = uint8_t(y);
        break;
    case 0x6: state.extraTicks += y; break;
    case 0x7:
        if (y <= 2) pastNotes(h, y);
        if (n == nullptr) break;
        if (y >= 3 && y <= 6) n->newNoteAction = uint8_t(y - 3);
        if (y == 7 || y == 8) n->volumeEnvelope.on = y == 8;
        if (y == 9 || y == 10) n->panEnvelope.on = y == 10;
        if ((y == 11 || y == 12) && n->instrument != nullptr &&
            (n->instrument->pitchEnvelope.flags & IT_ENVELOPE_FILTER) == 0)
            n->pitchEnvelope.on = y == 12;
        break;
    case 0x8: setPan(host, panOfNibble(y)); break;
    case 0x9:
        if (y == 1) host.surround = true;
        if (y == 0) host.surround = false;
        break;
    case 0xA: host.offsetHigh = uint8_t(y); break;
    case 0xB:
        if (y == 0) {
            host.loopRow = player.row;
        } else if (host.loopLeft == 0) {
            host.loopLeft = y;
            state.loopTo = host.loopRow;
        } else if (--host.loopLeft > 0) {
            state.loopTo = host.loopRow;
        }
        break;
    case 0xC: host.cutIn = std::max(y, 1); break;
    case 0xE:
        if (state.delayRows == 0) state.delayRows = y;
        break;
    default: break; // S0x..S2x do nothing in IT; SDx waits in the row reader; SFx names a macro
    }
}

void subcommandTick(int h) {
    Host& host = state.hosts[h];
    if (host.cutIn > 0 && --host.cutIn == 0) endNote(host.note);
    if (host.delayIn > 0 && --host.delayIn == 0) {
        host.cell = host.delayed;
        playCell(h, host.delayed);
        rowEffects(h);
    }
}

struct Actions {
    Action row, tick;
};

// Indexed by command: 1 = A .. 26 = Z.
constexpr Actions commandTable[] = {
    {nullptr, nullptr},                              // 0 none
    {setSpeed, nullptr},                             // A set speed
    {jump, nullptr},                                 // B jump to order
    {breakRow, nullptr},                             // C break to row
    {volumeSlideRow, volumeSlideTick},               // D volume slide
    {pitchDownRow, pitchDownTick},                   // E pitch slide down
    {pitchUpRow, pitchUpTick},                       // F pitch slide up
    {portamentoRow, portamentoTick},                 // G tone portamento
    {vibratoRow, vibratoTick},                       // H vibrato
    {tremorRow, tremorTick},                         // I tremor
    {arpeggioRow, arpeggioTick},                     // J arpeggio
    {vibratoVolumeRow, vibratoVolumeTick},           // K vibrato and volume slide
    {volumeSlideRow, portamentoVolumeTick},          // L portamento and volume slide
    {channelVolume, nullptr},                        // M channel volume
    {channelVolumeSlideRow, channelVolumeSlideTick}, // N channel volume slide
    {sampleOffset, nullptr},                         // O sample offset
    {panSlideRow, panSlideTick},                     // P pan slide
    {retriggerRow, retriggerTick},                   // Q retrigger
    {tremoloRow, tremoloTick},                       // R tremolo
    {subcommandRow, subcommandTick},                 // S sub-commands
    {tempoRow, tempoTick},                           // T tempo, tempo slide
    {fineVibratoRow, fineVibratoTick},               // U fine vibrato
    {globalVolume, nullptr},                         // V global volume
    {globalVolumeSlideRow, globalVolumeSlideTick},   // W global volume slide
    {panPosition, nullptr},                          // X pan
    {panbrelloRow, panbrelloTick},                   // Y panbrello
    {nullptr, nullptr},                              // Z MIDI macro: the GF1 has no filter
};
static_assert(sizeof(commandTable) / sizeof(commandTable[0]) == IT_LAST_COMMAND + 1);

// The volume column's speeds for portamento g1..g9; g0 takes G's memory.
constexpr uint8_t portamentoSpeeds[9] = {1, 4, 8, 16, 32, 64, 96, 128, 255};

void volumeColumnRow(int h) {
    Host& host = state.hosts[h];
    const uint8_t p = host.cell.volumeParam;
    switch (host.cell.volumeEffect) {
    case IT_VOLUME_FINE_UP: addVolume(host, remember(host.volumeColumnSlide, p)); break;
    case IT_VOLUME_FINE_DOWN: addVolume(host, -remember(host.volumeColumnSlide, p)); break;
    case IT_VOLUME_SLIDE_UP:
    case IT_VOLUME_SLIDE_DOWN: remember(host.volumeColumnSlide, p); break;
    case IT_VOLUME_PITCH_DOWN:
    case IT_VOLUME_PITCH_UP:
        if (p != 0) host.pitchSlide = uint8_t(4 * p);
        break;
    case IT_VOLUME_PORTAMENTO:
        if (p != 0) portaMemory(host) = portamentoSpeeds[std::min<int>(p, 9) - 1];
        break;
    case IT_VOLUME_VIBRATO:
        if (p != 0) host.vibratoDepth = uint8_t(4 * p * (state.oldEffects ? 2 : 1));
        if (!state.oldEffects) vibrate(host);
        break;
    default: break;
    }
}

void volumeColumnTick(int h) {
    Host& host = state.hosts[h];
    switch (host.cell.volumeEffect) {
    case IT_VOLUME_SLIDE_UP: addVolume(host, host.volumeColumnSlide); break;
    case IT_VOLUME_SLIDE_DOWN: addVolume(host, -host.volumeColumnSlide); break;
    case IT_VOLUME_PITCH_DOWN: host.pitch = slidePitch(host.pitch, -4 * host.pitchSlide); break;
    case IT_VOLUME_PITCH_UP: host.pitch = slidePitch(host.pitch, 4 * host.pitchSlide); break;
    case IT_VOLUME_PORTAMENTO: slideToTarget(host, portaMemory(host)); break;
    case IT_VOLUME_VIBRATO:
        // The effect column's own vibrato already moved it this tick.
        if (host.cell.command != command('H') && host.cell.command != command('K') &&
            host.cell.command != command('U'))
            vibrate(host);
        break;
    default: break;
    }
}

} // namespace

void rowEffects(int h) {
    Host& host = state.hosts[h];
    host.tremorSilent = false;
    volumeColumnRow(h);
    if (host.cell.command <= IT_LAST_COMMAND)
        if (Action row = commandTable[host.cell.command].row) row(h);
}

void tickEffects(int h) {
    Host& host = state.hosts[h];
    volumeColumnTick(h);
    if (host.cell.command <= IT_LAST_COMMAND)
        if (Action tick = commandTable[host.cell.command].tick) tick(h);
}

} // namespace gf1::it
