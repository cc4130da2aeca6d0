#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Singleton.h"

namespace vexor::net::router {

// The device facts the router join and the profile request carry, and the
// device's memory class.
class PlatformManager final : public core::Singleton<PlatformManager> {
  public:
    enum class MemoryClass { Low, Mid, High };

    // Set from the machine's memory by Make(); only ever set, never cleared.
    static inline bool LowEndDevice = false;
    static inline bool MidEndDevice = false;
    static inline bool HighEndDevice = false;

    // The instance (made if absent); classifies the device by its memory.
    static PlatformManager* Make();
    // Below 3072 MB low, below 6144 MB mid, else high.
    static MemoryClass Classify(std::uint64_t memoryMegabytes);

    // 1 Windows, 3 macOS, 4 Android, 5 Linux, 0 anything else.
    std::int8_t GetPlatform() const;
    std::string_view GetBuildVersion() const;
    // Generated once and kept in the stored settings.
    const std::string& GetDeviceID();

  private:
    std::string _deviceId;
};

}  // namespace vexor::net::router
