// libFuzzer target: any bytes as an S3M file.
#include "fuzz/LoaderEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return gf1::fuzzS3mLoader(data, size);
}
