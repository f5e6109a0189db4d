// libFuzzer target: any bytes as a 15-sample MOD file.
#include "fuzz/LoaderEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return gf1::fuzzStkLoader(data, size);
}
