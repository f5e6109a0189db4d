// A first-fit heap over one or two arenas: a free list in address order, neighbours merged when
// a block comes back. Blocks are 8-byte multiples with an 8-byte header.
#include "platform/dos/DosHeap.h"

#include "platform/dos/DosCalls.h"

namespace gf1::dos {

namespace {

struct Block {
    uint32_t bytes; // header included
    Block* next;    // the next free block; used only while free
};
constexpr uint32_t HEADER_BYTES = 8;
constexpr uint32_t PROGRAM_PARAGRAPHS = 0x1000; // 64 KB
constexpr uint32_t XMS_MAX_KB = 15 * 1024;

Block* freeList = nullptr;
HeapFigures figures;
uint16_t xmsHandle = 0;
bool xmsTried = false;

uint32_t offsetOf(uint32_t linear) {
    return linear - uint32_t(programSegment()) * 16;
}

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

void addArena(uint32_t offset, uint32_t bytes) {
    offset = (offset + 7) & ~7u;
    bytes &= ~7u;
    if (bytes < 64) return;
    Block* block = reinterpret_cast<Block*>(offset);
    block->bytes = bytes;
    addFree(block);
}

} // namespace

void initHeap() {
    Regs resize;
    resize.eax = 0x4A00; // resize memory block (ES = the PSP)
    resize.ebx = PROGRAM_PARAGRAPHS;
    call(Service::dos, resize);

    Regs probe;
    probe.eax = 0x4800; // allocate memory: asking for 1 MB returns the largest block in BX
    probe.ebx = 0xFFFF;
    call(Service::dos, probe);
    const uint32_t paragraphs = probe.ebx & 0xFFFF;
    if (paragraphs == 0) return;
    Regs take;
    take.eax = 0x4800;
    take.ebx = paragraphs;
    call(Service::dos, take);
    if (take.carry()) return;
    figures.conventionalBytes = paragraphs * 16;
    addArena(offsetOf((take.eax & 0xFFFF) * 16), figures.conventionalBytes);
}

bool attachXms() {
    if (xmsTried) return xmsHandle != 0;
    xmsTried = true;
    Regs present;
    present.eax = 0x4300; // XMS installation check
    call(Service::multiplex, present);
    if ((present.eax & 0xFF) != 0x80) return false;
    Regs entry;
    entry.eax = 0x4310; // XMS driver entry point in ES:BX
    call(Service::multiplex, entry);
    dosXmsEntry = uint32_t(entry.es) << 16 | (entry.ebx & 0xFFFF);

    Regs query;
    query.eax = 0x0800; // query free extended memory: largest block in KB
    call(Service::xms, query);
    uint32_t kb = query.eax & 0xFFFF;
    if (kb > XMS_MAX_KB) kb = XMS_MAX_KB;
    if (kb < 64) return false;
    Regs alloc;
    alloc.eax = 0x0900; // allocate extended memory block
    alloc.edx = kb;
    call(Service::xms, alloc);
    if ((alloc.eax & 0xFFFF) != 1) return false;
    const uint16_t handle = uint16_t(alloc.edx);
    Regs lock;
    lock.eax = 0x0C00; // lock: linear address in DX:BX
    lock.edx = handle;
    call(Service::xms, lock);
    Regs a20;
    a20.eax = 0x0300; // global enable A20
    call(Service::xms, a20);
    if ((lock.eax & 0xFFFF) != 1 || (a20.eax & 0xFFFF) != 1) {
        Regs free;
        free.eax = 0x0A00;
        free.edx = handle;
        call(Service::xms, free);
        return false;
    }
    xmsHandle = handle;
    const uint32_t linear = (lock.edx & 0xFFFF) << 16 | (lock.ebx & 0xFFFF);
    figures.xmsBytes = kb * 1024;
    addArena(offsetOf(linear), figures.xmsBytes);
    return true;
}

void releaseHeap() {
    if (xmsHandle == 0) return;
    Regs a20;
    a20.eax = 0x0400; // global disable A20
    call(Service::xms, a20);
    Regs unlock;
    unlock.eax = 0x0D00;
    unlock.edx = xmsHandle;
    call(Service::xms, unlock);
    Regs free;
    free.eax = 0x0A00;
    free.edx = xmsHandle;
    call(Service::xms, free);
    xmsHandle = 0;
}

void* allocate(size_t bytes) {
    if (bytes > 0x7FFFFFF0u) return nullptr;
    const uint32_t wanted = (uint32_t(bytes) + HEADER_BYTES + 7) & ~7u;
    for (int attempt = 0; attempt < 2; ++attempt) {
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
        if (!attachXms()) break;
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
