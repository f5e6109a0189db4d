// The card's timer as the clock of the song: vector and 8259 hooking, the interrupt service,
// song start and stop.
#include "device/gus/GusDevice.h"

#include "sequencer/Player.h"

namespace gf1 {

std::atomic<GusDevice*> activeDevice{nullptr};

void interruptEntry() {
    // The platform's routine saves the registers and returns with an interrupt return; what is
    // left to the program is the call through the device's virtual table.
    GusDevice* device = activeDevice.load();
    if (device != nullptr) device->serviceInterrupt();
}

namespace {

uint8_t vectorOf(int32_t irqLine) {
    return uint8_t(irqLine < 8 ? irqLine + 8 : irqLine + 0x68);
}

} // namespace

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

void GusDevice::useTimer(int32_t timer) {
    timerRegister = uint8_t(0x46 + timer); // timer 1 or 2 count
    timerEnable = uint8_t(4 << timer);
    gf1Write8(timerRegister, uint8_t(TIMER_MAX_STEPS - tickTimer_.running().steps));
}

void GusDevice::startAlone(int32_t timer) {
    // Timer command: the one timer runs; the other stops and holds its count.
    out8(timerControlPort, 4);
    out8(timerDataPort, timer == 0 ? 0x01 : 0x02);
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
            tickTimer_.afterTick(player.tempo);
            player.tempoChanged = 0;
            if (tickTimer_.startedFresh()) {
                // A count written now would wait for the running one's overflow: the tick after
                // a tempo change is timed by a timer started now.
                useTimer(tickTimer_.running().timer);
                startAlone(tickTimer_.running().timer);
            }
            // Taken at the next overflow, for the tick after the next.
            timerCount = uint8_t(TIMER_MAX_STEPS - tickTimer_.reloadSteps());
            gf1Write8(timerRegister, timerCount);
            // Writing 0 then the enable value to timer control acknowledges and re-arms the timer.
            gf1Write8(0x45, 0);
            out8(dataHighPort, timerEnable);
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
    const TimerPeriod first = tickTimer_.running();
    useTimer(first.timer);
    gf1Write8(0x45, timerEnable); // timer control
    startAlone(first.timer);
    // The count of the second tick, taken at the first overflow.
    timerCount = uint8_t(TIMER_MAX_STEPS - tickTimer_.reloadSteps());
    if (tickTimer_.reloadSteps() != first.steps) gf1Write8(timerRegister, timerCount);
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
        tickTimer_.start(player.tempo);
    }
    startTimer();
}

void GusDevice::stopSong(Song& song) {
    if (initialized == 0) return; // shutdown has stopped whatever played here
    auto off = interruptsOff();
    gf1Write8(0x45, 0); // timer control: off
    // Stopped, so that the next start counts a whole period from its reload.
    out8(timerControlPort, 4);
    out8(timerDataPort, 0);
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
