// libFuzzer target: any bytes as a module played on the software card.
#include "fuzz/DevicePlayEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return gf1::fuzzDevicePlay(data, size);
}
