// The program's heap: the loader's memory block above the image (XMS, or the DPMI host's), then
// the conventional memory the loader left.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gf1::dos {

// Takes the arenas the loader handed over.
void initHeap();

void* allocate(size_t bytes);
void release(void* block);

struct HeapFigures {
    uint32_t conventionalBytes = 0; // the arena below 1 MB
    uint32_t blockBytes = 0;        // the arena above the image in the loader's block
    uint32_t freeBytes = 0;         // free in both arenas now
};
HeapFigures heapFigures();

} // namespace gf1::dos
