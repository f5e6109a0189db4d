// What the compiler and the C++ headers expect from a C and C++ runtime, written for one DOS
// program: allocation, the few C library functions the program calls, the helpers GCC calls for
// 64-bit division, and the error hooks of the library headers. (Atomics are the 486's own locked
// instructions.)
#include "platform/dos/DosExit.h"
#include "platform/dos/DosHeap.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

// operator new and delete over the program's heap; without exceptions a failed plain new ends
// the program with the message of its error table.
void* operator new(size_t bytes) {
    void* block = gf1::dos::allocate(bytes);
    if (block == nullptr) gf1::dos::fail("Not enough system memory");
    return block;
}
void* operator new[](size_t bytes) {
    return operator new(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return gf1::dos::allocate(bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return gf1::dos::allocate(bytes);
}
void operator delete(void* block) noexcept {
    gf1::dos::release(block);
}
void operator delete[](void* block) noexcept {
    gf1::dos::release(block);
}
void operator delete(void* block, size_t) noexcept {
    gf1::dos::release(block);
}
void operator delete[](void* block, size_t) noexcept {
    gf1::dos::release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    gf1::dos::release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    gf1::dos::release(block);
}

namespace std {
const nothrow_t nothrow{};

// The library headers report misuse through these; without exceptions they end the program.
void __throw_length_error(const char*) {
    gf1::dos::fail("Internal error: length");
}
void __throw_logic_error(const char*) {
    gf1::dos::fail("Internal error: logic");
}
void __throw_out_of_range(const char*) {
    gf1::dos::fail("Internal error: range");
}
void __throw_out_of_range_fmt(const char*, ...) {
    gf1::dos::fail("Internal error: range");
}
void __throw_bad_alloc() {
    gf1::dos::fail("Not enough system memory");
}
void __throw_bad_array_new_length() {
    gf1::dos::fail("Not enough system memory");
}
void __throw_bad_function_call() {
    gf1::dos::fail("Internal error: function");
}
void __throw_bad_optional_access() {
    gf1::dos::fail("Internal error: optional");
}
void __throw_invalid_argument(const char*) {
    gf1::dos::fail("Internal error: argument");
}
} // namespace std

extern "C" {

void* __dso_handle = nullptr;

// Static objects live until the program ends; DOS takes all memory back then.
int __cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}
void __cxa_pure_virtual() {
    gf1::dos::fail("Internal error: pure virtual call");
}
void abort() {
    gf1::dos::fail("Internal error: abort");
}

// The loaders note the errno of a failed open or read; DOS's own error codes stay in DosCalls.
int* __errno_location() {
    static int error;
    return &error;
}

// 64-bit division by shift and subtract, the program's own rather than libgcc's: Debian builds its
// 32-bit libgcc with CET, whose ENDBR32 a 486 cannot run.
static uint64_t divide(uint64_t n, uint64_t d, uint64_t* remainder) {
    uint64_t q = 0, r = 0;
    if (d == 0) gf1::dos::fail("Internal error: division by zero");
    if ((n >> 32) == 0 && (d >> 32) == 0) {
        const uint32_t n32 = uint32_t(n), d32 = uint32_t(d);
        if (remainder) *remainder = n32 % d32;
        return n32 / d32;
    }
    for (int bit = 63; bit >= 0; --bit) {
        r = r << 1 | ((n >> bit) & 1);
        if (r >= d) {
            r -= d;
            q |= uint64_t(1) << bit;
        }
    }
    if (remainder) *remainder = r;
    return q;
}
uint64_t __udivdi3(uint64_t n, uint64_t d) {
    return divide(n, d, nullptr);
}
uint64_t __umoddi3(uint64_t n, uint64_t d) {
    uint64_t r;
    divide(n, d, &r);
    return r;
}
int64_t __divdi3(int64_t n, int64_t d) {
    const bool negative = (n < 0) != (d < 0);
    const uint64_t q = divide(n < 0 ? 0 - uint64_t(n) : uint64_t(n),
                              d < 0 ? 0 - uint64_t(d) : uint64_t(d), nullptr);
    return negative ? int64_t(0 - q) : int64_t(q);
}
int64_t __moddi3(int64_t n, int64_t d) {
    uint64_t r;
    divide(n < 0 ? 0 - uint64_t(n) : uint64_t(n), d < 0 ? 0 - uint64_t(d) : uint64_t(d), &r);
    return n < 0 ? int64_t(0 - r) : int64_t(r);
}

int memcmp(const void* a, const void* b, size_t bytes) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < bytes; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}
void* memchr(const void* bytes, int value, size_t size) {
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i)
        if (at[i] == uint8_t(value)) return const_cast<uint8_t*>(at + i);
    return nullptr;
}
size_t strlen(const char* text) {
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}
char* strcpy(char* into, const char* from) {
    char* at = into;
    while ((*at++ = *from++) != 0) {
    }
    return into;
}
int strcmp(const char* a, const char* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return uint8_t(*a) - uint8_t(*b);
}
int isspace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
int isdigit(int c) {
    return c >= '0' && c <= '9';
}

// strtol as the C library defines it: blanks, a sign, 0x for base 16, saturation on overflow.
long strtol(const char* text, char** end, int base) {
    const char* at = text;
    while (isspace(uint8_t(*at)))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-') negative = *at++ == '-';
    if ((base == 0 || base == 16) && at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        const char c = at[2];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) at += 2;
        base = 16;
    }
    if (base == 0) base = at[0] == '0' ? 8 : 10;
    unsigned long value = 0;
    bool any = false, overflow = false;
    const unsigned long limit = negative ? 0x80000000ul : 0x7FFFFFFFul;
    for (;; ++at) {
        const char c = *at;
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 10
                    : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                           : 99;
        if (digit >= base) break;
        any = true;
        if (value > (limit - unsigned(digit)) / unsigned(base))
            overflow = true;
        else
            value = value * unsigned(base) + unsigned(digit);
    }
    if (end != nullptr) *end = const_cast<char*>(any ? at : text);
    if (overflow) return negative ? long(-0x7FFFFFFFl - 1) : 0x7FFFFFFFl;
    return negative ? long(0 - value) : long(value);
}

} // extern "C"

// The string members the library would otherwise take from its shared object.
template class std::basic_string<char>;
