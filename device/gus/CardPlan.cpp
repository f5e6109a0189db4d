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
    uint32_t peek32(uint32_t address) override {
        for (size_t i = 0; i < used_; ++i)
            if (words_[i].address == address) return words_[i].value;
        return 0;
    }
    void poke32(uint32_t address, uint32_t value) override {
        for (size_t i = 0; i < used_; ++i)
            if (words_[i].address == address) {
                words_[i].value = value;
                return;
            }
        if (used_ < WORDS) words_[used_++] = {address, value};
    }

private:
    // Headers at the heap's base and past each bank's gap: 12 words on the largest card.
    static constexpr size_t WORDS = 64;
    struct Word {
        uint32_t address, value;
    };
    Word words_[WORDS] = {};
    size_t used_ = 0;
};

constexpr uint32_t LARGEST_SAMPLE = 0x1000000; // uploadSample refuses more than the card addresses

uint32_t blockBytes(uint32_t heldBytes) {
    return CardHeap::rounded(heldBytes + 8);
}

// A sample as the plan would hold it.
struct Held {
    uint32_t frames; // as the sample is now
    bool wide;       // 16-bit now
};

uint32_t heldBytes(const Held& held, const SamplePlan& plan) {
    const uint32_t halved =
        uint32_t((uint64_t(held.frames) + (uint64_t(1) << plan.halvings) - 1) >> plan.halvings);
    return halved * (held.wide && !plan.narrow ? 2 : 1);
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
    bytesAsTheyAre = bytesPlaced = 0;
    firstWithoutRoom = largerThanABank = -1;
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
    for (int32_t k = 0; k < sampleCount; ++k) {
        const Sample& sample = song.samples[k];
        if (sample.length == 0) continue;
        bytesAsTheyAre += blockBytes(std::min(sample.length, LARGEST_SAMPLE));
        samples[k].heldBytes = sample.length;
        uint32_t address = 0;
        if (firstWithoutRoom < 0 &&
            (sample.length > LARGEST_SAMPLE || heap.alloc(sample.length + 8, address) != SND_OK))
            firstWithoutRoom = k;
        samples[k].address = address;
        order[placed++] = k;
    }
    if (firstWithoutRoom < 0) {
        fits = asLoaded = true;
        bytesPlaced = bytesAsTheyAre;
        return SND_OK;
    }
    for (int32_t k = 0; k < sampleCount; ++k)
        samples[k].address = 0;
    placed = 0;

    if (!song.samplesMayBeReduced) {
        // A block no bank of the largest card holds fails on every card.
        heap.init(CARD_MEMORY_SIZES_KB[3] * 1024);
        uint32_t largest = 0;
        heap.walk([&largest](uint32_t, uint32_t size, uint32_t) {
            largest = std::max(largest, size);
            return true;
        });
        for (int32_t k = 0; k < sampleCount && largerThanABank < 0; ++k) {
            const uint32_t length = song.samples[k].length;
            if (length != 0 && (length > LARGEST_SAMPLE || blockBytes(length) > largest))
                largerThanABank = k;
        }
        return SND_OK;
    }

    bool* playable = new (std::nothrow) bool[entries];
    Held* held = new (std::nothrow) Held[entries];
    if (playable == nullptr || held == nullptr) {
        delete[] playable;
        delete[] held;
        return SND_ERR_NO_MEMORY;
    }
    song.findPlayableSamples(playable);
    int32_t candidates = 0;
    for (int32_t k = 0; k < sampleCount; ++k) {
        const Sample& sample = song.samples[k];
        samples[k] = SamplePlan{};
        if (sample.length == 0) continue;
        if (!playable[k]) {
            samples[k].leftOut = true;
            continue;
        }
        const bool wide = (sample.flags & SAMPLE_16BIT) != 0;
        held[k] = {wide ? sample.length / 2 : sample.length, wide};
        samples[k].heldBytes = heldBytes(held[k], samples[k]);
        order[candidates++] = k;
    }
    delete[] playable;

    auto block = [&](int32_t k) { return blockBytes(samples[k].heldBytes); };
    // The largest of the candidates that `can` takes; ties go to the first sample.
    auto largestWhere = [&](auto can) {
        int32_t found = -1;
        for (int32_t i = 0; i < candidates; ++i) {
            const int32_t k = order[i];
            if (can(k) &&
                (found < 0 || block(k) > block(found) || (block(k) == block(found) && k < found)))
                found = k;
        }
        return found;
    };
    auto tryPlacing = [&]() {
        std::sort(order, order + candidates, [&](int32_t a, int32_t b) {
            return block(a) != block(b) ? block(a) > block(b) : a < b;
        });
        heap.init(memoryBytes);
        for (int32_t i = 0; i < candidates; ++i) {
            SamplePlan& plan = samples[order[i]];
            const uint32_t size = plan.heldBytes + 8;
            const bool wide = held[order[i]].wide && !plan.narrow;
            SoundError result =
                plan.heldBytes > LARGEST_SAMPLE ? SND_ERR_NO_DRAM : heap.alloc(size, plan.address);
            plan.acrossBanks = false;
            if (result == SND_ERR_NO_DRAM && !wide && plan.heldBytes <= LARGEST_SAMPLE) {
                result = heap.allocAcrossBanks(size, plan.address);
                plan.acrossBanks = result == SND_OK;
            }
            if (result != SND_OK) return false;
        }
        return true;
    };

    // No placement holds more than the memory above the heap's base, so until the samples are
    // that small each step reduces without trying to place.
    const uint64_t capacity = memoryBytes > heapBase ? memoryBytes - heapBase : 0;
    for (;;) {
        uint64_t total = 0;
        for (int32_t i = 0; i < candidates; ++i)
            total += block(order[i]);
        if (total <= capacity && tryPlacing()) {
            fits = true;
            bytesPlaced = total;
            break;
        }
        int32_t k = largestWhere([&](int32_t s) { return held[s].wide && !samples[s].narrow; });
        if (k >= 0) {
            samples[k].narrow = true;
        } else {
            // Every sample is 8-bit by now: its held bytes are its frames.
            k = largestWhere([&](int32_t s) { return samples[s].heldBytes >= 2; });
            if (k < 0 || samples[k].halvings >= 31) break;
            ++samples[k].halvings;
        }
        samples[k].heldBytes = heldBytes(held[k], samples[k]);
    }
    delete[] held;
    if (!fits)
        for (int32_t k = 0; k < sampleCount; ++k)
            samples[k].address = 0;
    placed = fits ? candidates : 0;
    return SND_OK;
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
