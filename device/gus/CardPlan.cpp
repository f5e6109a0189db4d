// A song's samples placed by the heap's rules on a host copy of its free list, reduced where the
// song allows it until they fit.
#include "device/gus/CardPlan.h"

#include "device/gus/CardHeap.h"

#include <algorithm>
#include <new>

namespace gf1 {

namespace {

// The few header words a heap writes (three per free block, a handful of blocks per bank), kept
// as address and value.
class HostWords : public HeapMemory {
public:
    uint32_t peek32(uint32_t address) override { return *word(address); }
    void poke32(uint32_t address, uint32_t value) override { *word(address) = value; }

private:
    // Headers only ever go at the heap's base and past each bank's gap, 15 words at most on the
    // largest card, so the room here never runs out. A word never written reads 0.
    static constexpr size_t WORDS = 64;
    uint32_t* word(uint32_t address) {
        size_t i = 0;
        while (i < used_ && addresses_[i] != address)
            ++i;
        if (i == used_ && used_ < WORDS) addresses_[used_++] = address;
        return i < WORDS ? &values_[i] : &spare_;
    }
    uint32_t addresses_[WORDS] = {};
    uint32_t values_[WORDS] = {};
    uint32_t spare_ = 0;
    size_t used_ = 0;
};

constexpr uint32_t LARGEST_SAMPLE = 0x1000000; // uploadSample refuses more than the card addresses

// The block of a sample held in `heldBytes` of data, 16-bit or not.
uint32_t blockBytes(uint32_t heldBytes, bool sixteenBit) {
    return CardHeap::rounded(heldBytes + cardTailBytes(sixteenBit ? SAMPLE_16BIT : 0));
}

bool wide(const Sample& sample) {
    return (sample.flags & SAMPLE_16BIT) != 0;
}

// The sample's bytes in the form the plan holds it. Each halving keeps the last frame of an odd
// count: a rounding up, every time.
uint32_t heldBytes(const Sample& sample, const SamplePlan& plan) {
    const uint32_t frames = wide(sample) ? sample.length / 2 : sample.length;
    const uint32_t h = plan.halvings;
    const uint32_t halved = (frames >> h) + ((frames & ((1u << h) - 1)) != 0 ? 1 : 0);
    return halved * (wide(sample) && !plan.narrow ? 2 : 1);
}

} // namespace

CardPlan::~CardPlan() {
    release();
}

void CardPlan::release() {
    delete[] samples;
    delete[] order;
    samples = nullptr;
    order = nullptr;
    fits = asLoaded = false;
    sampleCount = placed = 0;
    bytesPlaced = 0;
}

SoundError CardPlan::make(const Song& song, uint32_t memoryBytes, uint32_t heapBase) {
    release();
    sampleCount = song.samples != nullptr ? std::max(song.sampleCount, 0) : 0;
    const size_t entries = size_t(std::max(sampleCount, 1));
    samples = new (std::nothrow) SamplePlan[entries];
    order = new (std::nothrow) int32_t[entries];
    if (samples == nullptr || order == nullptr) return SND_ERR_NO_MEMORY;
    HostWords words;
    CardHeap heap(words);
    heap.base = heapBase;

    // As they are, in the song's order: what uploadSample does one after the other.
    heap.init(memoryBytes);
    bool room = true;
    for (int32_t k = 0; k < sampleCount; ++k) {
        const Sample& sample = song.samples[k];
        if (sample.length == 0) continue;
        bytesPlaced += blockBytes(sample.length, wide(sample));
        samples[k].heldBytes = sample.length;
        room =
            room && sample.length <= LARGEST_SAMPLE &&
            heap.alloc(sample.length + cardTailBytes(sample.flags), samples[k].address) == SND_OK;
        order[placed++] = k;
    }
    fits = asLoaded = room;
    if (room) return SND_OK;
    placed = 0;
    bytesPlaced = 0;
    if (!song.samplesMayBeReduced) return SND_OK;

    bool* playable = new (std::nothrow) bool[entries];
    if (playable == nullptr) return SND_ERR_NO_MEMORY;
    song.findPlayableSamples(playable);
    int32_t candidates = 0;
    for (int32_t k = 0; k < sampleCount; ++k) {
        samples[k].address = 0;
        if (song.samples[k].length == 0) continue;
        samples[k].leftOut = !playable[k];
        if (playable[k]) order[candidates++] = k;
    }
    delete[] playable;

    // Larger blocks first; ties go to the first sample, in the upload order as in the choice of
    // what to reduce.
    // The form a sample goes up in: 16-bit unless made 8-bit.
    auto heldWide = [&](int32_t k) { return wide(song.samples[k]) && !samples[k].narrow; };
    auto before = [&](int32_t a, int32_t b) {
        const uint32_t x = blockBytes(samples[a].heldBytes, heldWide(a)),
                       y = blockBytes(samples[b].heldBytes, heldWide(b));
        return x != y ? x > y : a < b;
    };
    auto placeLargestFirst = [&] {
        // Insertion: after the first try only the sample reduced last is out of its place.
        for (int32_t i = 1; i < candidates; ++i) {
            const int32_t k = order[i];
            int32_t j = i;
            for (; j > 0 && before(k, order[j - 1]); --j)
                order[j] = order[j - 1];
            order[j] = k;
        }
        heap.init(memoryBytes);
        for (int32_t i = 0; i < candidates; ++i) {
            SamplePlan& plan = samples[order[i]];
            const uint32_t size = blockBytes(plan.heldBytes, heldWide(order[i]));
            SoundError result =
                plan.heldBytes > LARGEST_SAMPLE ? SND_ERR_NO_DRAM : heap.alloc(size, plan.address);
            plan.acrossBanks = result == SND_ERR_NO_DRAM && plan.heldBytes <= LARGEST_SAMPLE &&
                               !heldWide(order[i]);
            if (plan.acrossBanks) result = heap.allocAcrossBanks(size, plan.address);
            if (result != SND_OK) return false;
        }
        return true;
    };

    // No placement holds more than the memory above the heap's base, so until the samples are
    // that small each step reduces without trying to place.
    // (Blocks are at most 16 MB: a sum kept at 2 GB cannot wrap.)
    const uint32_t capacity = memoryBytes > heapBase ? memoryBytes - heapBase : 0;
    for (;;) {
        uint32_t total = 0;
        bool narrowing = false; // while a 16-bit sample is left, the largest of them
        for (int32_t i = 0; i < candidates; ++i) {
            total = std::min(total + blockBytes(samples[order[i]].heldBytes, heldWide(order[i])),
                             0x80000000u);
            narrowing = narrowing || (wide(song.samples[order[i]]) && !samples[order[i]].narrow);
        }
        if (total <= capacity && placeLargestFirst()) {
            fits = true;
            bytesPlaced = total;
            break;
        }
        int32_t k = -1;
        for (int32_t i = 0; i < candidates; ++i) {
            const int32_t s = order[i];
            // Every sample is 8-bit once none is left to narrow: its held bytes are its frames.
            const bool reducible =
                narrowing ? wide(song.samples[s]) && !samples[s].narrow : samples[s].heldBytes >= 2;
            if (reducible && (k < 0 || before(s, k))) k = s;
        }
        if (k < 0 || samples[k].halvings >= 31) break;
        if (narrowing)
            samples[k].narrow = true;
        else
            ++samples[k].halvings;
        samples[k].heldBytes = heldBytes(song.samples[k], samples[k]);
    }
    if (!fits)
        for (int32_t k = 0; k < sampleCount; ++k)
            samples[k].address = 0;
    placed = fits ? candidates : 0;
    return SND_OK;
}

uint64_t cardBytesAsTheyAre(const Song& song) {
    uint64_t bytes = 0;
    for (int32_t k = 0; k < song.sampleCount && song.samples != nullptr; ++k)
        if (song.samples[k].length != 0)
            bytes +=
                blockBytes(std::min(song.samples[k].length, LARGEST_SAMPLE), wide(song.samples[k]));
    return bytes;
}

int32_t firstSampleLargerThanABank(const Song& song) {
    if (song.samplesMayBeReduced || song.samples == nullptr) return -1;
    // A block no bank of the largest card holds fails on every card.
    HostWords words;
    CardHeap heap(words);
    heap.init(CARD_MEMORY_SIZES_KB[3] * 1024);
    uint32_t largest = 0;
    heap.walk([&largest](uint32_t, uint32_t size, uint32_t) {
        largest = std::max(largest, size);
        return true;
    });
    for (int32_t k = 0; k < song.sampleCount; ++k) {
        const uint32_t length = song.samples[k].length;
        if (length != 0 &&
            (length > LARGEST_SAMPLE || blockBytes(length, wide(song.samples[k])) > largest))
            return k;
    }
    return -1;
}

uint32_t smallestCardKbFor(const Song& song) {
    for (uint32_t kb : CARD_MEMORY_SIZES_KB) {
        CardPlan plan;
        if (plan.make(song, kb * 1024) != SND_OK) return 0;
        if (plan.fits) return kb;
    }
    return 0;
}

} // namespace gf1
