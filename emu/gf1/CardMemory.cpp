// The card's DRAM with its behaviour above the fitted memory.
#include "emu/gf1/CardMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace gf1 {

namespace {

size_t pageBytes() {
    static const size_t bytes = size_t(::sysconf(_SC_PAGESIZE));
    return bytes;
}

} // namespace

CardMemory::CardMemory(uint32_t fittedBytes)
    : fitted_(std::min(fittedBytes, ADDRESS_SPACE) / BANK_BYTES * BANK_BYTES),
      mappedBytes_((ADDRESS_SPACE + 1 + pageBytes() - 1) / pageBytes() * pageBytes()) {
    void* pages =
        ::mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    bytes_ = static_cast<uint8_t*>(pages);
    // Fitted DRAM powers up as zeros here, so that renders do not depend on what was there;
    // above it no bank answers and the bus reads 0xFF.
    std::fill(bytes_ + fitted_, bytes_ + ADDRESS_SPACE, 0xFF);
    bytes_[ADDRESS_SPACE] = bytes_[0];
}

CardMemory::~CardMemory() {
    ::munmap(bytes_, mappedBytes_);
}

void CardMemory::prefault() {
#if defined(MADV_POPULATE_WRITE)
    (void)::madvise(bytes_, mappedBytes_, MADV_POPULATE_WRITE); // a help: older kernels lack it
#endif
}

void CardMemory::releaseZeroPages() {
    const size_t page = pageBytes();
    // Runs of zero pages go back in one call each: a call per page costs more than the scan.
    size_t runStart = 0;
    size_t runBytes = 0;
    for (size_t at = 0; at + page <= mappedBytes_; at += page) {
        const uint8_t* first = bytes_ + at;
        uint64_t any = 0;
        for (size_t word = 0; word < page; word += sizeof any) {
            uint64_t value;
            std::memcpy(&value, first + word, sizeof value);
            any |= value;
        }
        if (any == 0) {
            if (runBytes == 0) runStart = at;
            runBytes += page;
            continue;
        }
        if (runBytes != 0) ::madvise(bytes_ + runStart, runBytes, MADV_DONTNEED);
        runBytes = 0;
    }
    if (runBytes != 0) ::madvise(bytes_ + runStart, runBytes, MADV_DONTNEED);
}

void CardMemory::setWrapping(bool wraps) {
    wraps_ = wraps && fitted_ != 0;
    if (!wraps_) {
        std::fill(bytes_ + fitted_, bytes_ + ADDRESS_SPACE, 0xFF);
        return;
    }
    for (uint32_t address = fitted_; address < ADDRESS_SPACE; ++address)
        bytes_[address] = bytes_[address % fitted_];
}

void CardMemory::write(uint32_t address, uint8_t value) {
    address &= ADDRESS_SPACE - 1;
    if (wraps_) {
        // Every alias holds the byte, so the voices read it wherever they address it.
        for (uint32_t alias = address % fitted_; alias < ADDRESS_SPACE; alias += fitted_)
            bytes_[alias] = value;
        bytes_[ADDRESS_SPACE] = bytes_[0];
        return;
    }
    // Above the fitted banks a write is lost: no bank answers its select line.
    if (address >= fitted_) return;
    bytes_[address] = value;
    if (address == 0) bytes_[ADDRESS_SPACE] = value;
}

} // namespace gf1
