// The player's one device, created without throwing: its allocation failure is message 1.
#pragma once

#include "device/gus/GusDevice.h"

#include <cstddef>
#include <memory>

namespace gf1 {

using DeviceAllocator = void* (*)(size_t bytes);

// The GusDevice on `platform`; none after printing "Not enough system memory" when its memory
// can't be had. `allocate` returns null on failure; the default is the nothrow operator new.
std::unique_ptr<GusDevice> createDevice(const Platform& platform,
                                        DeviceAllocator allocate = nullptr);

} // namespace gf1
