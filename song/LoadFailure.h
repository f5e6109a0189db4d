// Where a load went wrong, finer than its error code: the front end names the part and the byte.
#pragma once

#include <cstdint>

namespace gf1 {

enum class LoadPart : uint8_t {
    None,
    Header,        // the song's own header fields (title, counts, song length, tag)
    SampleHeaders, // the sample headers; index is the sample (1..)
    Instruments,   // the instrument records; index is the instrument (1..)
    Orders,        // the order list
    Patterns,      // index is the pattern (0..)
    SampleData,    // index is the sample (1..)
};

struct LoadFailure {
    LoadPart part = LoadPart::None;
    int32_t index = 0;
    // Where samples belong to instruments (XM), the instrument (1..) whose sample `index` is.
    int32_t instrument = 0;
    // The file's size where it was cut short (the first byte missing); -1 when not known.
    int64_t endByte = -1;
    // The errno of the open or of a failed read (a directory reads as EISDIR); 0 for none.
    int systemError = 0;
    // Why the content is no module of the loader's kind; none when it was not refused.
    const char* refusal = nullptr;
};

} // namespace gf1
