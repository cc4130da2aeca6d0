#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexor::engine {

class Settings;

// Facts about the device the client runs on, as the router join reports them.
class Platform {
  public:
    // The settings key under which the device id is kept.
    static constexpr std::string_view kDeviceIdKey = "device_id";

    // 1 Windows, 3 macOS, 4 Android, 5 Linux, 0 anything else.
    static std::int8_t Code();
    // The application's version, dotted numbers ("1.0.0").
    static std::string_view Version();
    // Total system memory in megabytes; 0 when the system will not tell.
    static std::uint64_t MemoryMegabytes();
    // The user's language as a lower-case ISO 639 code ("pt" for pt_BR.UTF-8),
    // from LC_ALL, LC_MESSAGES or LANG, in that order; "en" when none is set
    // or the locale is C/POSIX.
    static std::string Language();
    // A random id made on first use and kept in `settings`, so it stays the
    // same across runs; a stored value that is not such an id is replaced.
    static std::string DeviceId(Settings& settings);

    // $HOME, else the user database's home; empty when neither knows.
    static std::filesystem::path HomeDirectory();

    // Where the client keeps files of its own (analytics, the link socket):
    // `dataDir` when given (--data-dir), else $XDG_DATA_HOME/vexor, else
    // ~/.local/share/vexor. Created by whoever writes there.
    static std::filesystem::path DataDirectory(const std::filesystem::path& dataDir = {});
};

}  // namespace vexor::engine
