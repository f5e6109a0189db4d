// Sample construction, copying and release of its data.
#include "song/Sample.h"

#include <cstring>
#include <new>

namespace gf1 {

Sample::Sample() {
    clear();
}

Sample::Sample(const Sample& other) {
    copyFrom(other);
}

Sample& Sample::operator=(const Sample& other) {
    if (this == &other) return *this; // clear() would free the data we are about to copy
    clear();
    copyFrom(other);
    return *this;
}

Sample::~Sample() {
    clear();
}

void Sample::clear() {
    delete[] data;
    data = nullptr;
    loopStart = 0;
    loopLength = 0;
    flags = 0;
    cardAddress = 0;
    narrowed = false;
    rateShift = 0;
}

uint32_t Sample::loopStartOffset() const {
    return cardAddress == 0 ? loopStart : loopStart - cardAddress;
}

uint32_t Sample::loopEndOffset() const {
    return cardAddress == 0 ? loopStart + loopLength : loopLength - cardAddress;
}

void Sample::copyFrom(const Sample& other) {
    static_cast<SampleFields&>(*this) = other;
    data = nullptr;
    if (length == 0 || other.data == nullptr) return;
    data = new (std::nothrow) uint8_t[length];
    if (data != nullptr) std::memcpy(data, other.data, length);
}

} // namespace gf1
