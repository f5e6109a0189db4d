// A first-fit heap over one or two arenas: a free list in address order, neighbours merged when
// a block comes back. Blocks are 8-byte multiples with an 8-byte header.
#include "platform/dos/DosHeap.h"

#include "platform/dos/LoaderRecord.h"

namespace gf1::dos {

namespace {

struct Block {
    uint32_t bytes; // header included
    Block* next;    // the next free block; used only while free
};
constexpr uint32_t HEADER_BYTES = 8;
Block* freeList = nullptr;
HeapFigures figures;

void addFree(Block* block) {
    Block** link = &freeList;
    while (*link != nullptr && *link < block)
        link = &(*link)->next;
    block->next = *link;
    *link = block;
    if (block->next != nullptr && reinterpret_cast<uint8_t*>(block) + block->bytes ==
                                      reinterpret_cast<uint8_t*>(block->next)) {
        block->bytes += block->next->bytes;
        block->next = block->next->next;
    }
    if (link != &freeList) {
        Block* before =
            reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(link) - offsetof(Block, next));
        if (reinterpret_cast<uint8_t*>(before) + before->bytes ==
            reinterpret_cast<uint8_t*>(block)) {
            before->bytes += block->bytes;
            before->next = block->next;
        }
    }
}

void addArena(uint32_t linear, uint32_t bytes) {
    const uint32_t start = (linear + 7) & ~7u;
    if (bytes < 64 + (start - linear)) return;
    bytes = (bytes - (start - linear)) & ~7u;
    Block* block = reinterpret_cast<Block*>(uintptr_t(start));
    block->bytes = bytes;
    addFree(block);
}

} // namespace

void initHeap() {
    const LoaderRecord& loader = *pmRecord;
    figures.blockBytes = loader.blockBytes - loader.imageBytes;
    addArena(loader.blockLinear + loader.imageBytes, figures.blockBytes);
    figures.conventionalBytes = loader.conventionalBytes;
    addArena(loader.conventionalLinear, loader.conventionalBytes);
}

void* allocate(size_t bytes) {
    if (bytes > 0x7FFFFFF0u) return nullptr;
    const uint32_t wanted = (uint32_t(bytes) + HEADER_BYTES + 7) & ~7u;
    for (Block** link = &freeList; *link != nullptr; link = &(*link)->next) {
        Block* block = *link;
        if (block->bytes < wanted) continue;
        if (block->bytes - wanted >= 32) {
            Block* rest = reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(block) + wanted);
            rest->bytes = block->bytes - wanted;
            rest->next = block->next;
            block->bytes = wanted;
            *link = rest;
        } else {
            *link = block->next;
        }
        return reinterpret_cast<uint8_t*>(block) + HEADER_BYTES;
    }
    return nullptr;
}

void release(void* pointer) {
    if (pointer == nullptr) return;
    addFree(reinterpret_cast<Block*>(static_cast<uint8_t*>(pointer) - HEADER_BYTES));
}

HeapFigures heapFigures() {
    HeapFigures now = figures;
    now.freeBytes = 0;
    for (Block* block = freeList; block != nullptr; block = block->next)
        now.freeBytes += block->bytes;
    return now;
}

} // namespace gf1::dos
