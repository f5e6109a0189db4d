// libFuzzer target: any bytes as an IT file.
#include "fuzz/LoaderEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return gf1::fuzzItLoader(data, size);
}
