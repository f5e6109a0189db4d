// The program's heap: conventional memory above the program's 64 KB segment first, then an XMS
// block once that runs out, both reached through unreal mode's 32-bit offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gf1::dos {

// Gives the program's segment back to 64 KB and takes the rest of conventional memory.
void initHeap();
// Unlocks and frees the XMS block, if one was taken.
void releaseHeap();

void* allocate(size_t bytes);
void release(void* block);

struct HeapFigures {
    uint32_t conventionalBytes = 0; // the arena above the program's segment
    uint32_t xmsBytes = 0;          // the XMS block, 0 until one was needed
    uint32_t freeBytes = 0;         // free in both arenas now
};
HeapFigures heapFigures();

// Takes the XMS block at once instead of when conventional memory runs out (for figures).
bool attachXms();

} // namespace gf1::dos
