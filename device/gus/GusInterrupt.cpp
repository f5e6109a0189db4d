// The card's timer as the clock of the song: vector and 8259 hooking, the interrupt service,
// song start and stop.
#include "device/gus/GusDevice.h"

#include "sequencer/Player.h"
#include "sequencer/TickLength.h"

#include <algorithm>

namespace gf1 {

std::atomic<GusDevice*> activeDevice{nullptr};

void interruptEntry() {
    // The platform's routine saves the registers and returns with an interrupt return; what is
    // left to the program is the call through the device's virtual table.
    GusDevice* device = activeDevice.load();
    if (device != nullptr) device->serviceInterrupt();
}

namespace {

// The GF1 timers count up from the loaded value to 256, as many steps as a tick takes.
constexpr std::array<uint8_t, GusDevice::MAX_TEMPO - GusDevice::MIN_TEMPO + 1> makeTimerCounts() {
    std::array<uint8_t, GusDevice::MAX_TEMPO - GusDevice::MIN_TEMPO + 1> counts{};
    for (int32_t tempo = GusDevice::MIN_TEMPO; tempo <= GusDevice::MAX_TEMPO; ++tempo) {
        counts[size_t(tempo - GusDevice::MIN_TEMPO)] = uint8_t(256 - timerStepsFor(tempo));
    }
    return counts;
}

constexpr auto timerCounts = makeTimerCounts();
constexpr uint8_t countFor(int32_t tempo) {
    return timerCounts[size_t(tempo - 32)];
}
static_assert(countFor(32) == 12 && countFor(33) == 19 && countFor(64) == 134);
static_assert(countFor(100) == 178 && countFor(124) == 193 && countFor(125) == 6);
static_assert(countFor(126) == 8 && countFor(150) == 48 && countFor(200) == 100);
static_assert(countFor(255) == 133);

uint8_t vectorOf(int32_t irqLine) {
    return uint8_t(irqLine < 8 ? irqLine + 8 : irqLine + 0x68);
}

} // namespace

const std::array<uint8_t, GusDevice::MAX_TEMPO - GusDevice::MIN_TEMPO + 1>
    GusDevice::timerCountTable = timerCounts;

void GusDevice::installInterrupt() {
    if (irqLine == 0) return;
    const uint8_t vector = vectorOf(irqLine);
    oldVector = platform_.vectors.getVector(vector);
    platform_.vectors.setVector(vector, FarPointer{&interruptEntry, 0});

    // The mask is read, changed and written back: an interrupt in between would lose its change.
    auto off = interruptsOff();
    auto unmask = [this](const IrqRow& row) {
        out8(row.picDataPort, uint8_t(in8(row.picDataPort) & row.picMask));
        out8(row.picCommandPort, row.eoiCommand);
    };
    unmask(*irqRow);
    if (irqLine > 7) unmask(irqTable[2]); // the cascade line of the first controller
}

void GusDevice::restoreInterrupt() {
    if (irqLine == 0) return;
    // Line 2 is also the cascade: leaving it unmasked keeps the second controller reachable.
    if (irqLine != 2) {
        auto off = interruptsOff(); // read-modify-write of the mask
        out8(irqRow->picDataPort, uint8_t(in8(irqRow->picDataPort) | uint8_t(~irqRow->picMask)));
    }
    platform_.vectors.setVector(vectorOf(irqLine), oldVector);
}

void GusDevice::programTimerFor(int32_t tempo) {
    tempo = std::clamp(tempo, MIN_TEMPO, MAX_TEMPO);
    timerCount = timerCountTable[size_t(tempo - MIN_TEMPO)];
    if (tempo < 125) {
        timerRegister = 0x47; // timer 2 count
        timerEnable = 8;
    } else {
        timerRegister = 0x46; // timer 1 count
        timerEnable = 4;
    }
}

void GusDevice::serviceInterrupt() {
    if (irqRow == nullptr) return; // registered by an open that hasn't reached its line yet
    // End of interrupt first: the line may rise again while we work, and is taken after iret.
    out8(irqRow->picCommandPort, irqRow->eoiCommand);
    if (irqLine > 7) out8(0x20, 0x20); // non-specific EOI: the first controller passed it on

    // A card whose status never reads 0 must not hold the machine for ever.
    for (int pass = 0; pass < 256; ++pass) {
        const uint8_t status = in8(statusPort);
        if (status == 0) return;
        if ((status & timerEnable) != 0) {
            auto off = interruptsOff();
            Player::tick();
            updateVoices();
            const bool tempoChanged = player.tempoChanged != 0;
            if (tempoChanged) {
                programTimerFor(player.tempo);
                player.tempoChanged = 0;
            }
            gf1Write8(timerRegister, timerCount);
            // Writing 0 then the enable value to timer control acknowledges and re-arms the timer.
            gf1Write8(0x45, 0);
            out8(dataHighPort, timerEnable);
            // A counter takes a new count only at its next overflow, and the timer taking over
            // may be anywhere in its count: restarted, it counts the new period from now.
            if (tempoChanged && restartTimerOnTempoChange) restartTimer();
        }
        if ((status & 0x60) != 0) serviceVoiceInterrupts(); // bit 5 wavetable, bit 6 ramp
    }
}

void GusDevice::serviceVoiceInterrupts() {
    uint32_t handled = 0;
    // Bounded, so a card whose report queue never runs dry cannot hold the interrupt.
    for (int report = 0; report < 64; ++report) {
        uint8_t source;
        {
            auto off = interruptsOff();
            source = gf1Read8(0x8F); // IRQ source: reading consumes one report
        }
        if ((source & 0xC0) == 0xC0) return; // no report left
        if ((source & 0x40) != 0) continue;  // a wavetable report, not an ended ramp
        const int32_t voice = source & 0x1F;
        const uint32_t bit = uint32_t(1) << voice;
        if ((handled & bit) != 0) continue;
        selectVoice(voice);
        retriggerVoice(voice);
        handled |= bit;
    }
}

void GusDevice::startTimer() {
    auto off = interruptsOff();
    gf1Write8(timerRegister, timerCount);
    gf1Write8(0x45, timerEnable); // timer control
    out8(timerControlPort, 4);
    out8(timerDataPort, 3); // both timers run from here
}

void GusDevice::restartTimer() {
    // Timer command: the timer in use stopped (it then holds its count), then both running.
    out8(timerControlPort, 4);
    out8(timerDataPort, timerEnable == 4 ? 0x02 : 0x01);
    out8(timerDataPort, 3);
}

void GusDevice::startSong(Song& song) {
    if (initialized == 0) return; // no card set up: nothing to tick it
    // Only the song prepared last has its samples on the card; another's card addresses now
    // point into the samples of the song prepared after it, and would play those as noise.
    if (&song != preparedSong_) return;
    {
        // A fade begun before may still end in an interrupt that reads the channels play resets.
        auto off = interruptsOff();
        if (playingSong_ != nullptr && playingSong_ != &song) stopSong(*playingSong_);
        Player::play(song, this);
        playingSong_ = &song;
        if (Player::firstTickAtStart()) {
            Player::tick(); // the first row sounds now, not a timer period later
            updateVoices();
            player.tempoChanged = 0; // the timer is programmed for the tempo now in force
        }
        // The song's own tempo, not the one the last song ended at.
        programTimerFor(player.tempo);
    }
    startTimer();
}

void GusDevice::stopSong(Song& song) {
    if (initialized == 0) return; // shutdown has stopped whatever played here
    auto off = interruptsOff();
    gf1Write8(0x45, 0); // timer control: off
    // A fade that ends after the song is freed must not start a note from freed memory.
    for (Channel& channel : player.channels)
        channel.trigger = 0;
    if (playingSong_ == &song || song.playback == this) {
        playingSong_ = nullptr;
        Player::release(song);
    }
}

void GusDevice::releaseSong(Song& song) {
    stopSong(song);
    // A song stopped by its own destruction after the device closed: just let go.
    if (song.playback == this) Player::release(song);
}

void GusDevice::masterVolumeChanged(const Song& song) {
    if (playingSong_ == &song) player.masterVolume = song.masterVolume;
}

} // namespace gf1
