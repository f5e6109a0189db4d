// Small checked reads from an open module file.
#pragma once

#include "song/SongInput.h"

#include <cstddef>
#include <cstdint>

namespace gf1 {

inline bool readExactly(SongInput* file, void* into, size_t bytes) {
    return bytes == 0 || file->read(into, bytes) == bytes;
}

// Relative seek; loaders don't look at its result (a short file shows as a later short read).
inline void skip(SongInput* file, uint64_t bytes) {
    file->seek(file->position() + bytes);
}

inline uint16_t bigEndian16(const uint8_t* bytes) {
    return uint16_t(bytes[0] << 8 | bytes[1]);
}
inline uint16_t littleEndian16(const uint8_t* bytes) {
    return uint16_t(bytes[1] << 8 | bytes[0]);
}
inline uint32_t littleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

} // namespace gf1
