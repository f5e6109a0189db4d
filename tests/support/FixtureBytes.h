// The fixture writers' fields: little-endian numbers and zero-padded text, appended to a file's
// bytes or written into them at a place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gf1::test {

// The low 16 or 32 bits of `value`: a field set out of range keeps what fits, as a file would.
inline void put16(std::vector<uint8_t>& out, int64_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void put32(std::vector<uint8_t>& out, int64_t value) {
    put16(out, value);
    put16(out, value >> 16);
}

// `bytes` bytes of `text`, cut or padded with zeros.
inline void putText(std::vector<uint8_t>& out, const std::string& text, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

inline void set16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

inline void set32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    set16(out, at, value & 0xFFFF);
    set16(out, at + 2, value >> 16);
}

} // namespace gf1::test
