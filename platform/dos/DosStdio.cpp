// The C stdio functions the program calls, over DOS handles (DosCalls takes buffers through the
// loader's transfer buffer): files are read through a small buffer, large reads straight into
// place, and standard output is written unbuffered. printf knows the conversions the program uses:
// d i u x X c s %, with flags
// - 0 and a width.
#include "platform/dos/DosCalls.h"
#include "platform/dos/DosExit.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

using gf1::dos::Regs;
using gf1::dos::Service;

// What a FILE* points at here: a DOS handle with a read buffer.
struct DosFile {
    uint16_t handle;
    bool failed;
    uint32_t bufferStart; // file offset of buffer[0]
    uint32_t bufferBytes;
    uint32_t bufferAt;
    uint8_t buffer[512];
};

namespace {

DosFile standardOutput{1, false, 0, 0, 0, {}};
DosFile standardError{2, false, 0, 0, 0, {}};
DosFile openFiles[2];
bool inUse[2];

bool dosWrite(uint16_t handle, const char* text, size_t bytes) {
    while (bytes > 0) {
        const size_t chunk = bytes < 0xFFFF ? bytes : 0xFFFF;
        Regs r;
        r.eax = 0x4000; // write to handle
        r.ebx = handle;
        r.ecx = chunk;
        r.edx = uint32_t(reinterpret_cast<uintptr_t>(text));
        gf1::dos::call(Service::dos, r);
        if (r.carry() || (r.eax & 0xFFFF) != chunk) return false;
        text += chunk;
        bytes -= chunk;
    }
    return true;
}

// Reads straight into `into`; the count read, -1 on an error.
long dosRead(uint16_t handle, uint8_t* into, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        const size_t chunk = bytes - done < 0xFFF0 ? bytes - done : 0xFFF0;
        Regs r;
        r.eax = 0x3F00; // read from handle
        r.ebx = handle;
        r.ecx = chunk;
        r.edx = uint32_t(reinterpret_cast<uintptr_t>(into + done));
        gf1::dos::call(Service::dos, r);
        if (r.carry()) return -1;
        const size_t got = r.eax & 0xFFFF;
        done += got;
        if (got < chunk) break;
    }
    return long(done);
}

// AL 0: from the start, 2: from the end.
bool dosSeek(uint16_t handle, uint8_t from, uint32_t offset, uint32_t* position) {
    Regs r;
    r.eax = 0x4200u | from; // move file pointer
    r.ebx = handle;
    r.ecx = offset >> 16;
    r.edx = offset & 0xFFFF;
    gf1::dos::call(Service::dos, r);
    if (r.carry()) return false;
    *position = (r.edx & 0xFFFF) << 16 | (r.eax & 0xFFFF);
    return true;
}

struct Out {
    char* at;
    size_t room; // bytes that may still be stored, the terminator excluded
    size_t total;
    void put(char c) {
        if (room > 0) {
            *at++ = c;
            --room;
        }
        ++total;
    }
};

void formatTo(Out& out, const char* format, va_list args) {
    for (const char* f = format; *f != 0; ++f) {
        if (*f != '%') {
            out.put(*f);
            continue;
        }
        ++f;
        bool left = false, zero = false;
        for (;; ++f) {
            if (*f == '-')
                left = true;
            else if (*f == '0')
                zero = true;
            else
                break;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        while (*f == 'l' || *f == 'h' || *f == 'z')
            ++f;
        char digits[16];
        const char* text = digits;
        size_t length = 0;
        bool negative = false;
        switch (*f) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            const bool isSigned = *f == 'd' || *f == 'i';
            const unsigned base = (*f == 'x' || *f == 'X') ? 16 : 10;
            const char* symbols = *f == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            uint32_t value = va_arg(args, uint32_t);
            if (isSigned && int32_t(value) < 0) {
                negative = true;
                value = 0 - value;
            }
            char reversed[16];
            size_t n = 0;
            do {
                reversed[n++] = symbols[value % base];
                value /= base;
            } while (value != 0);
            for (size_t i = 0; i < n; ++i)
                digits[i] = reversed[n - 1 - i];
            length = n;
            break;
        }
        case 'c':
            digits[0] = char(va_arg(args, int));
            length = 1;
            break;
        case 's':
            text = va_arg(args, const char*);
            if (text == nullptr) text = "(null)";
            length = std::strlen(text);
            break;
        case '%':
            digits[0] = '%';
            length = 1;
            break;
        default: return;
        }
        const size_t shown = length + (negative ? 1 : 0);
        const size_t pad = size_t(width) > shown ? size_t(width) - shown : 0;
        if (!left && !zero)
            for (size_t i = 0; i < pad; ++i)
                out.put(' ');
        if (negative) out.put('-');
        if (!left && zero)
            for (size_t i = 0; i < pad; ++i)
                out.put('0');
        for (size_t i = 0; i < length; ++i)
            out.put(text[i]);
        if (left)
            for (size_t i = 0; i < pad; ++i)
                out.put(' ');
    }
}

DosFile* dosFile(FILE* file) {
    return reinterpret_cast<DosFile*>(file);
}

} // namespace

extern "C" {

FILE* stdout = reinterpret_cast<FILE*>(&standardOutput);
FILE* stderr = reinterpret_cast<FILE*>(&standardError);

int vsnprintf(char* into, size_t size, const char* format, va_list args) {
    Out out{into, size > 0 ? size - 1 : 0, 0};
    formatTo(out, format, args);
    if (size > 0) *out.at = 0;
    return int(out.total);
}

int snprintf(char* into, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(into, size, format, args);
    va_end(args);
    return n;
}

int vfprintf(FILE* stream, const char* format, va_list args) {
    DosFile* file = dosFile(stream);
    char line[256];
    const int n = vsnprintf(line, sizeof line, format, args);
    const size_t bytes = size_t(n) < sizeof line ? size_t(n) : sizeof line - 1;
    return dosWrite(file->handle, line, bytes) ? n : -1;
}

int fprintf(FILE* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vfprintf(file, format, args);
    va_end(args);
    return n;
}

int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vfprintf(stdout, format, args);
    va_end(args);
    return n;
}

int fputs(const char* text, FILE* stream) {
    DosFile* file = dosFile(stream);
    return dosWrite(file->handle, text, std::strlen(text)) ? 0 : EOF;
}

int puts(const char* text) {
    return fputs(text, stdout) == 0 && fputs("\n", stdout) == 0 ? 0 : EOF;
}

int fflush(FILE*) {
    return 0;
}

FILE* fopen(const char* name, const char* mode) {
    if (mode[0] != 'r') return nullptr; // the program only reads files
    int slot = 0;
    while (slot < 2 && inUse[slot])
        ++slot;
    if (slot == 2) return nullptr;
    if (std::strlen(name) >= 128) return nullptr;
    Regs r;
    r.eax = 0x3D00; // open existing file, read only
    r.edx = uint32_t(reinterpret_cast<uintptr_t>(name));
    gf1::dos::call(Service::dos, r);
    if (r.carry()) return nullptr;
    inUse[slot] = true;
    DosFile& file = openFiles[slot];
    file.handle = uint16_t(r.eax);
    file.failed = false;
    file.bufferStart = 0;
    file.bufferBytes = 0;
    file.bufferAt = 0;
    return reinterpret_cast<FILE*>(&file);
}

int fclose(FILE* stream) {
    DosFile* file = dosFile(stream);
    Regs r;
    r.eax = 0x3E00; // close handle
    r.ebx = file->handle;
    gf1::dos::call(Service::dos, r);
    for (int slot = 0; slot < 2; ++slot)
        if (file == &openFiles[slot]) inUse[slot] = false;
    return r.carry() ? EOF : 0;
}

size_t fread(void* into, size_t size, size_t count, FILE* stream) {
    DosFile* file = dosFile(stream);
    const size_t wanted = size * count;
    uint8_t* out = static_cast<uint8_t*>(into);
    size_t done = 0;
    // What the buffer still holds first, then large reads straight through, small ones buffered.
    while (done < wanted) {
        if (file->bufferAt < file->bufferBytes) {
            size_t n = file->bufferBytes - file->bufferAt;
            if (n > wanted - done) n = wanted - done;
            std::memcpy(out + done, file->buffer + file->bufferAt, n);
            file->bufferAt += n;
            done += n;
            continue;
        }
        file->bufferStart += file->bufferBytes;
        file->bufferBytes = 0;
        file->bufferAt = 0;
        if (wanted - done >= sizeof file->buffer) {
            const long got = dosRead(file->handle, out + done, wanted - done);
            if (got < 0) {
                file->failed = true;
                break;
            }
            file->bufferStart += uint32_t(got);
            done += size_t(got);
            break;
        }
        const long got = dosRead(file->handle, file->buffer, sizeof file->buffer);
        if (got <= 0) {
            if (got < 0) file->failed = true;
            break;
        }
        file->bufferBytes = uint32_t(got);
    }
    return size == 0 ? 0 : done / size;
}

int fgetc(FILE* file) {
    uint8_t byte;
    return fread(&byte, 1, 1, file) == 1 ? byte : EOF;
}

long ftell(FILE* stream) {
    DosFile* file = dosFile(stream);
    return long(file->bufferStart + file->bufferAt);
}

int fseek(FILE* stream, long offset, int whence) {
    DosFile* file = dosFile(stream);
    long target = offset;
    if (whence == SEEK_CUR) target += ftell(stream);
    if (whence == SEEK_END) {
        // The size from DOS (the pointer moved to the end), then the seek from the start.
        uint32_t size;
        if (!dosSeek(file->handle, 2, 0, &size)) return -1;
        file->bufferStart = size;
        file->bufferBytes = 0;
        file->bufferAt = 0;
        target = long(size) + offset;
    }
    if (target < 0) return -1;
    const uint32_t at = uint32_t(target);
    if (at >= file->bufferStart && at <= file->bufferStart + file->bufferBytes) {
        file->bufferAt = at - file->bufferStart;
        return 0;
    }
    uint32_t position;
    if (!dosSeek(file->handle, 0, at, &position)) return -1;
    file->bufferStart = position;
    file->bufferBytes = 0;
    file->bufferAt = 0;
    return 0;
}

int ferror(FILE* stream) {
    DosFile* file = dosFile(stream);
    return file->failed ? 1 : 0;
}

} // extern "C"
