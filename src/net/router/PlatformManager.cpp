/*
 * Sorts the device into a memory class when the manager is made, and passes on platform facts from
 * the engine. Make sets one of three static flags, which other code can read without holding the
 * instance. The device id is fetched on first request and kept.
 */
#include "net/router/PlatformManager.h"

#include "engine/platform/Platform.h"
#include "engine/platform/Settings.h"

namespace vexor::net::router {

// Repeated calls set the same flag again as long as the reported memory stays in one class.
PlatformManager* PlatformManager::Make() {
    PlatformManager* instance = Singleton::Make();
    switch (Classify(engine::Platform::MemoryMegabytes())) {
        case MemoryClass::Low:
            LowEndDevice = true;
            break;
        case MemoryClass::Mid:
            MidEndDevice = true;
            break;
        case MemoryClass::High:
            HighEndDevice = true;
            break;
    }
    return instance;
}

// The limits belong to the upper class: 3071 gives Low, 3072 gives Mid and 6144 gives High.
PlatformManager::MemoryClass PlatformManager::Classify(std::uint64_t memoryMegabytes) {
    if (memoryMegabytes < 3072)
        return MemoryClass::Low;
    if (memoryMegabytes < 6144)
        return MemoryClass::Mid;
    return MemoryClass::High;
}

std::int8_t PlatformManager::GetPlatform() const {
    return engine::Platform::Code();
}

std::string_view PlatformManager::GetBuildVersion() const {
    return engine::Platform::Version();
}

// The reference points at the member, so it must not outlive the manager.
const std::string& PlatformManager::GetDeviceID() {
    if (_deviceId.empty())
        _deviceId = engine::Platform::DeviceId(engine::Settings::Current());
    return _deviceId;
}

}  // namespace vexor::net::router
