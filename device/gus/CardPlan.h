// Where a song's samples go on a card of some size, and in what form. The heap's own rules run on
// a host copy of its free list, so the plan for the card's memory is what prepareSong then does.
#pragma once

#include "song/Song.h"
#include "song/SoundError.h"

#include <cstdint>

namespace gf1 {

// One sample of a plan.
struct SamplePlan {
    bool leftOut = false;     // the song never plays it: it stays off the card
    bool narrow = false;      // a 16-bit sample goes up as its high bytes
    uint8_t halvings = 0;     // its rate is halved so many times before it goes up
    bool acrossBanks = false; // its block runs over a bank boundary
    uint32_t address = 0;     // where the heap places it
    uint32_t heldBytes = 0;   // its data on the card
};

class CardPlan {
public:
    CardPlan() = default;
    CardPlan(const CardPlan&) = delete;
    CardPlan& operator=(const CardPlan&) = delete;
    ~CardPlan();

    // The plan for `memoryBytes` of card memory whose heap begins at `heapBase`. Where every
    // sample fits as it is in the song's order, that is the plan (`asLoaded`). Otherwise, for a
    // song whose samples may be reduced: the samples it never plays are left out; the others go
    // largest first, 8-bit ones across bank boundaries where no bank holds them; and until they
    // fit, 16-bit samples become 8-bit, largest first, then the largest sample's rate is halved,
    // again and again. SND_ERR_NO_MEMORY when the host has no room for the plan itself.
    SoundError make(const Song& song, uint32_t memoryBytes, uint32_t heapBase = 32);

    bool fits = false;
    bool asLoaded = false;
    int32_t sampleCount = 0;
    SamplePlan* samples = nullptr; // one per sample of the song
    int32_t* order = nullptr;      // the samples to upload, in upload order
    int32_t placed = 0;            // entries of `order`
    uint64_t bytesPlaced = 0;      // card memory the plan takes

private:
    void release();
};

// The bytes behind a sample's data on the card: the loop's start again, for a looped voice's
// interpolation, or the zeros an unlooped voice stops on (8 bytes behind 8-bit data, 16 frames
// behind 16-bit data). A sample takes its data and these, rounded to the heap's 32 bytes.
constexpr uint32_t cardTailBytes(uint8_t flags) {
    return (flags & SAMPLE_16BIT) != 0 ? 32 : 8;
}

// Card memory a card can have, in KB, smallest first.
inline constexpr uint32_t CARD_MEMORY_SIZES_KB[] = {256, 512, 768, 1024};

// Card memory the song's samples with data take as they are.
uint64_t cardBytesAsTheyAre(const Song& song);

// Of a song whose samples may not be reduced: the first sample that no bank of any card holds
// as it is; -1 when there is none.
int32_t firstSampleLargerThanABank(const Song& song);

// The least card memory of CARD_MEMORY_SIZES_KB on which the song's plan fits, in KB; 0 when
// none holds it (or the host has no room to plan).
uint32_t smallestCardKbFor(const Song& song);

} // namespace gf1
