// Creating the device with its allocation failure reported, not thrown.
#include "player/DeviceCreation.h"

#include "player/ErrorReport.h"

#include <new>

namespace gf1 {

std::unique_ptr<GusDevice> createDevice(const Platform& platform, DeviceAllocator allocate) {
    void* memory = allocate != nullptr ? allocate(sizeof(GusDevice))
                                       : ::operator new(sizeof(GusDevice), std::nothrow);
    if (memory == nullptr) {
        printError(SND_ERR_NO_MEMORY);
        return nullptr;
    }
    return std::unique_ptr<GusDevice>(new (memory) GusDevice(platform));
}

} // namespace gf1
