// Small checked reads from an open module file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace gf1 {

inline bool readExactly(std::FILE* file, void* into, size_t bytes) {
    return bytes == 0 || std::fread(into, 1, bytes, file) == bytes;
}

// Relative seek; loaders don't look at its result (a short file shows as a later short read).
inline void skip(std::FILE* file, long bytes) {
    std::fseek(file, bytes, SEEK_CUR);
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
