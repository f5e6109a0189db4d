// The abstract sound card the player drives, and the bitmap of the voices it hands out.
#pragma once

#include "platform/InterruptVectors.h"
#include "song/Sample.h"
#include "song/Song.h"
#include "song/SoundError.h"

#include <cstdint>

namespace gf1 {

// How one IRQ line reaches the card and the 8259 that serves it.
struct IrqRow {
    uint8_t latchCode;      // the card's IRQ latch value; 0 where the card cannot raise the line
    uint8_t picMask;        // AND-mask that unmasks the line in its controller
    uint8_t eoiCommand;     // specific end-of-interrupt for the line
    uint8_t picCommandPort; // 0x20 or 0xA0
    uint8_t picDataPort;    // 0x21 or 0xA1
};

// A card the player drives. open (or prepareSong) first; the song operations then take a
// loaded song that outlives its playing, the voice operations a voice taken with allocVoice.
// Foreground calls come from one thread; serviceInterrupt only from the interrupt entry.
class SoundDevice {
public:
    SoundDevice() = default;
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;
    virtual ~SoundDevice() = default;

    virtual void shutdown() = 0;
    virtual void serviceInterrupt() = 0;
    virtual SoundError prepareSong(Song& song, int32_t extraVoices) = 0;
    virtual SoundError uploadSample(Sample& sample) = 0;
    virtual SoundError open(int32_t musicVoices, int32_t extraVoices) = 0;
    virtual void playSample(int32_t voice, int32_t pan, Sample& sample) = 0;
    virtual void startSong(Song& song) = 0;
    virtual void stopSong(Song& song) = 0;
    virtual void stopVoice(int32_t voice) = 0;
    virtual SoundError freeSong(Song& song) = 0;

    // The lowest free voice below voiceCount, now taken; -1 when every one is taken.
    int32_t allocVoice();
    // Frees every voice whose bit is set in mask, taken or not.
    void releaseVoice(uint32_t mask);
    // Exactly voices 0 .. voiceCount - 1 taken.
    void resetVoices();

    // Zero until open fills them, so a device that never opened reads as having no voices.
    const IrqRow* irqRow = nullptr;
    uint32_t voiceMap = 0;
    int32_t basePort = 0;
    int32_t irqLine = 0;
    int32_t dmaChannel = 0;
    int32_t voiceCount = 0;
    FarPointer oldVector{};
};

} // namespace gf1
