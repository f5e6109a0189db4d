// Reading a module file whole, to its end, in one pass: a pipe or a FIFO can be read only once.
#include "song/SongInput.h"

#include <new>

namespace gf1 {

namespace {

// How large the buffer should grow once `size` bytes filled it: to the file's end where seeking
// tells it (then the next read sees the end at once), else twice as large.
size_t grownCapacity(std::FILE* file, size_t size) {
    size_t wanted = size * 2;
    const long here = std::ftell(file);
    if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        if (end > here) wanted = size + size_t(end - here) + 1;
        std::fseek(file, here, SEEK_SET);
    }
    return std::min(wanted, LARGEST_MODULE_BYTES + 1);
}

} // namespace

ModuleBytes readModuleFile(const char* fileName) {
    ModuleBytes result;
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        result.systemError = errno;
        return result;
    }
    // The first read comes before any seek: a directory says so here, and a file's size is
    // looked up only when it is larger than this.
    size_t capacity = 64 * 1024, size = 0;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[capacity]);
    while (data != nullptr) {
        size += std::fread(data.get() + size, 1, capacity - size, file);
        if (size < capacity) break; // the end, or a failed read
        if (size > LARGEST_MODULE_BYTES) {
            result.tooLarge = true;
            break;
        }
        const size_t larger = grownCapacity(file, size);
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[larger]);
        if (grown != nullptr) std::memcpy(grown.get(), data.get(), size);
        data = std::move(grown);
        capacity = larger;
    }
    if (std::ferror(file)) {
        result.systemError = errno;
    } else if (data == nullptr) {
        result.noMemory = true;
    } else if (!result.tooLarge) {
        result.data = std::move(data);
        result.size = size;
    }
    std::fclose(file);
    return result;
}

} // namespace gf1
