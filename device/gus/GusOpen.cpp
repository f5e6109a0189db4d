// The device's life: construction, open from the ULTRASND configuration, song preparation and
// release of its card memory, shutdown.
#include "device/gus/GusDevice.h"

#include "device/gus/CardPlan.h"

#include <algorithm>
#include <cstdlib>

namespace gf1 {

namespace {

// The scan "%x,%d,%d,%d,%d": the count of numbers converted before the first that fails. Each
// number is read as scanf would (strtol: leading blanks, a sign, 0x for the first); one that
// doesn't fit a long saturates instead of being undefined.
int scanUltrasnd(const char* text, long (&numbers)[5]) {
    const char* at = text;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            if (*at != ',') return i;
            ++at;
        }
        char* end = nullptr;
        const long value = std::strtol(at, &end, i == 0 ? 16 : 10);
        if (end == at) return i;
        numbers[i] = value;
        at = end;
    }
    return 5;
}

} // namespace

GusDevice::GusDevice(const Platform& platform)
    : mixControl(0x0B), initialized(0), platform_(platform) {}

GusDevice::~GusDevice() {
    if (initialized != 0) shutdown();
}

SoundError GusDevice::open(int32_t musicVoices, int32_t extraVoices) {
    // Counted wide, so that no sum of two counts can wrap into range. The card has 32 voices,
    // and modules use all of them.
    const int64_t total = int64_t(musicVoices) + int64_t(extraVoices);
    if (musicVoices < 0 || extraVoices < 0 || total > 32) return SND_ERR_TOO_MANY_VOICES;
    if (initialized != 0) shutdown(); // the card is set up afresh below

    voiceCount = musicVoices;
    resetVoices();
    voiceCount = std::max(int32_t(total), 14); // the driver never runs fewer than 14 voices

    const std::optional<std::string> setting = platform_.environment.get("ULTRASND");
    if (!setting) return SND_ERR_NO_ENV;
    // Base port (hex), DMA, second DMA, IRQ, second IRQ; the second ones are not used.
    long numbers[5] = {};
    const int converted = scanUltrasnd(setting->c_str(), numbers);
    const long port = numbers[0], dma = numbers[1], irq = numbers[3];
    // Without base port, DMA channel and IRQ line, or with ones the card can't be set to, there
    // is nothing to look for; an IRQ line the card can't raise would only take another device's.
    if (converted < 4 || port < 0 || port > 0xFFFF - 0x107 || dma < 0 || dma > 7 || irq < 0 ||
        irq > 15 || (irq != 0 && irqTable[size_t(irq)].latchCode == 0))
        return SND_ERR_NO_CARD;
    basePort = int32_t(port);
    dmaChannel = int32_t(dma);
    irqLine = int32_t(irq);

    if (!probeCard()) return SND_ERR_NO_CARD;
    {
        // What the interrupt reads, set where an interrupt already hooked to activeDevice can't
        // see it half done.
        auto off = interruptsOff();
        activeDevice = this;
        timerRegister = 0x46; // timer 1, at the count of tempo 125
        timerEnable = 4;
        timerCount = 6;
        irqRow = &irqTable[size_t(irqLine)];
    }
    buildFrequencyTable();
    disableOutput();
    resetCard();
    programLatches();
    installInterrupt();
    initDramHeap();
    enableOutput();
    initialized = 1;
    return SND_OK;
}

void GusDevice::shutdown() {
    if (initialized == 0) return;
    // A song still bound would go on ticking from a card that no longer runs it.
    if (playingSong_ != nullptr) stopSong(*playingSong_);
    preparedSong_ = nullptr; // the next open forgets the heap
    disableOutput();
    resetCard(); // no more timer interrupts before the vector goes back
    restoreInterrupt();
    GusDevice* self = this;
    activeDevice.compare_exchange_strong(self, nullptr);
    initialized = 0;
}

SoundError GusDevice::prepareSong(Song& song, int32_t extraVoices) {
    // A song playing (here or anywhere) must not tick while its samples move.
    if (song.playback != nullptr) song.stop();
    if (initialized == 1) shutdown();
    if (SoundError result = open(song.channelCount, extraVoices); result != SND_OK) return result;
    preparedSong_ = &song; // even when an upload fails: what went up can be freed
    if (song.samples == nullptr) return SND_OK;
    voiceRateShift_ = {};
    if (song.samplesMayBeReduced) {
        // A song that fits as it is goes up as it always did; one that doesn't, as the plan for
        // this card's memory has it.
        CardPlan plan;
        if (SoundError result = plan.make(song, heap.bytes, heap.base); result != SND_OK)
            return result;
        if (plan.fits && !plan.asLoaded) return placeAsPlanned(song, plan);
    }
    for (int32_t i = 0; i < song.sampleCount; ++i) {
        Sample& sample = song.samples[i];
        if (sample.length == 0) continue;
        if (SoundError result = uploadSample(sample); result != SND_OK) return result;
    }
    return SND_OK;
}

SoundError GusDevice::freeSong(Song& song) {
    if (initialized == 0) return SND_ERR_NO_CARD;
    // Only the song prepared last, once: another song's (or a copy's) card addresses belong to
    // an earlier heap or to nothing, and freeing them would hand live samples out again.
    if (&song != preparedSong_) return SND_ERR_DRAM_CORRUPT;
    if (song.samples == nullptr) return SND_OK;
    // All or nothing: every block is checked before the first is given back.
    for (int32_t i = 0; i < song.sampleCount; ++i) {
        const Sample& sample = song.samples[i];
        if (sample.cardAddress == 0 || sample.length == 0) continue;
        if (!heap.holds(sample.cardAddress, sample.length + cardTailBytes(sample.flags),
                        mayCrossBanks(song, sample)))
            return SND_ERR_DRAM_CORRUPT;
        for (int32_t j = 0; j < i; ++j)
            if (song.samples[j].cardAddress == sample.cardAddress && song.samples[j].length != 0)
                return SND_ERR_DRAM_CORRUPT;
    }
    if (playingSong_ == &song) stopSong(song); // the Player must not start notes from it
    preparedSong_ = nullptr;
    for (int32_t i = 0; i < song.sampleCount; ++i) {
        Sample& sample = song.samples[i];
        if (sample.cardAddress == 0 || sample.length == 0) continue;
        // Bank by bank, the gaps left out: the same as dramFree for a block within one bank,
        // which is all the check above lets a sample that may not cross hold.
        if (SoundError result = heap.freeAcrossBanks(sample.length + cardTailBytes(sample.flags),
                                                     sample.cardAddress);
            result != SND_OK)
            return result;
        restoreLoopOffsets(sample); // as loaded: a later prepare places it like the first
        sample.cardAddress = 0;
    }
    return SND_OK;
}

} // namespace gf1
