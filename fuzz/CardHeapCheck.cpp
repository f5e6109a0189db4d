// Checks of the card-memory heap and of the sample blocks carved out of it.
#include "fuzz/CardHeapCheck.h"

#include "device/gus/CardPlan.h"
#include "fuzz/FuzzCard.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace gf1 {

namespace {

constexpr uint32_t BANK_BYTES = 0x40000;

uint32_t blockBytes(const Sample& sample) {
    return CardHeap::rounded(sample.length + cardTailBytes(sample.flags)); // what the upload takes
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

} // namespace

std::string describe(const std::vector<HeapBlock>& blocks) {
    std::string text;
    for (const HeapBlock& b : blocks) {
        // Appended piece by piece: GCC 12's -Wrestrict misreads "literal" + std::string at -O3.
        text += '(';
        text += hex(b.address);
        text += ", ";
        text += hex(b.size);
        text += ')';
    }
    return text.empty() ? "(none)" : text;
}

std::string readFreeList(GusDevice& device, uint32_t memoryBytes, std::vector<HeapBlock>& blocks) {
    blocks.clear();
    uint32_t last = 0;
    std::string fault;
    const bool ends = device.walkFreeList([&](uint32_t at, uint32_t size, uint32_t backLink) {
        if (at <= last)
            fault = "free list out of address order at " + hex(at);
        else if (at >= memoryBytes || size > memoryBytes - at)
            fault = "block beyond memory at " + hex(at);
        else if (backLink != last)
            fault = "back link of " + hex(at);
        else if (size == 0 || size % 32 != 0)
            fault = "block size " + hex(size) + " at " + hex(at);
        else if (at / BANK_BYTES != (at + size - 1) / BANK_BYTES)
            fault = "block across a bank at " + hex(at);
        if (!fault.empty()) return false;
        blocks.push_back({at, size});
        last = at;
        return true;
    });
    if (!ends) return "free list does not end";
    return fault;
}

const std::vector<HeapBlock>& freshFreeList(uint32_t memoryKb) {
    static std::map<uint32_t, std::vector<HeapBlock>> lists;
    auto found = lists.find(memoryKb);
    if (found != lists.end()) return found->second;
    // The interrupt entry serves one device, the last one opened: the card under test, opened
    // before this one, must get it back.
    GusDevice* const served = activeDevice.load();
    std::vector<HeapBlock> blocks;
    {
        FuzzCard card(memoryKb);
        if (card.device.open(4, 0) != SND_OK ||
            !readFreeList(card.device, memoryKb * 1024, blocks).empty())
            blocks.clear(); // a card that doesn't open leaves every comparison failing
    }
    activeDevice = served;
    return lists.emplace(memoryKb, blocks).first->second;
}

std::string findPlacementFault(const Song& song, const std::vector<HeapBlock>& freeList,
                               uint32_t memoryBytes) {
    struct Placed {
        uint32_t begin, end;
        int sample; // 0 for a free block
    };
    std::vector<Placed> taken;
    for (const HeapBlock& b : freeList)
        taken.push_back({b.address, b.address + b.size, 0});
    for (int k = 0; k < song.sampleCount; ++k) {
        const Sample& s = song.samples[k];
        const std::string name = "sample " + std::to_string(k + 1);
        if (s.length == 0) {
            if (s.cardAddress != 0) return name + ": empty, yet given card memory";
            continue;
        }
        const uint32_t at = s.cardAddress, bytes = blockBytes(s);
        if (at < 32 || at > memoryBytes || bytes > memoryBytes - at)
            return name + ": block " + hex(at) + " outside card memory";
        // Only a 16-bit voice is bound to its bank; an 8-bit sample may cross where the song
        // lets the card hold its samples otherwise than loaded.
        const bool mayCross = song.samplesMayBeReduced && (s.flags & SAMPLE_16BIT) == 0;
        if (!mayCross && at / BANK_BYTES != (at + bytes - 1) / BANK_BYTES)
            return name + ": block across a bank";
        if (s.loopStart < at || s.loopLength < s.loopStart || s.loopLength > at + s.length)
            return name + ": loop addresses " + hex(s.loopStart) + ".." + hex(s.loopLength) +
                   " outside its data at " + hex(at);
        taken.push_back({at, at + bytes, k + 1});
    }
    std::sort(taken.begin(), taken.end(),
              [](const Placed& a, const Placed& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < taken.size(); ++i)
        if (taken[i].begin < taken[i - 1].end) {
            auto what = [](const Placed& p) {
                return p.sample == 0 ? std::string("a free block")
                                     : "sample " + std::to_string(p.sample);
            };
            return what(taken[i - 1]) + " overlaps " + what(taken[i]);
        }
    return "";
}

} // namespace gf1
