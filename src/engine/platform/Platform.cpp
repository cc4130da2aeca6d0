/*
 * Answers questions about the machine and its user from the environment, system calls and the
 * compiler's platform macros. Nothing is cached here; the device id alone is stored, in the
 * Settings passed to DeviceId.
 */
#include "engine/platform/Platform.h"

#include <pwd.h>
#include <sys/random.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <random>

#include "common/Log.h"
#include "engine/platform/Settings.h"

namespace vexor::engine {
namespace {

constexpr std::string_view kVersion = "1.0.0";
constexpr std::size_t kDeviceIdBytes = 16;

// Accepts just the form NewDeviceId writes, 32 lowercase hex digits; uppercase ones count as
// malformed.
bool IsDeviceId(std::string_view id) {
    return id.size() == kDeviceIdBytes * 2 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string NewDeviceId() {
    std::array<unsigned char, kDeviceIdBytes> bytes{};
    // A short or failed read is not patched up; random_device fills all the bytes anew.
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::random_device device;
        for (auto& byte : bytes)
            byte = static_cast<unsigned char>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char byte : bytes) {
        // High half first: 0xA7 becomes "a7".
        id += kHex[byte >> 4];
        id += kHex[byte & 0xF];
    }
    return id;
}

}  // namespace

std::filesystem::path Platform::HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

std::int8_t Platform::Code() {
#if defined(__ANDROID__)
    // Tested before __linux__, because Android compilers define both.
    return 4;
#elif defined(__linux__)
    return 5;
#elif defined(_WIN32)
    return 1;
#elif defined(__APPLE__)
    return 3;
#else
    return 0;
#endif
}

std::string_view Platform::Version() {
    return kVersion;
}

std::uint64_t Platform::MemoryMegabytes() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return 0;
    // totalram counts blocks of mem_unit bytes. It is widened first, so the product doesn't
    // overflow where long has 32 bits.
    return static_cast<std::uint64_t>(info.totalram) * info.mem_unit / (1024 * 1024);
}

std::string Platform::Language() {
    // The first variable that is set and not empty decides, even when its value only leads to
    // "en"; later ones are not consulted.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string_view locale = value;
        if (locale == "C" || locale == "POSIX" || locale.starts_with("C."))
            return "en";
        std::string code;
        // "pt_BR.UTF-8" is cut at the '_' and gives "pt"; without a separator the whole value is
        // used.
        for (char c : locale.substr(0, locale.find_first_of("_.@"))) {
            code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        bool letters =
            std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        return letters && (code.size() == 2 || code.size() == 3) ? code : "en";
    }
    return "en";
}

std::string Platform::DeviceId(Settings& settings) {
    std::string id = settings.GetString(kDeviceIdKey);
    if (IsDeviceId(id))
        return id;
    // An empty id is replaced without a warning; only a malformed one is worth reporting.
    if (!id.empty())
        Log::Warning("platform", "stored device id is malformed; making a new one");
    id = NewDeviceId();
    settings.SetString(kDeviceIdKey, id);
    return id;
}

std::filesystem::path Platform::DataDirectory(const std::filesystem::path& dataDir) {
    if (!dataDir.empty())
        return dataDir;
    // XDG base directories must be absolute; a relative one is ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        return std::filesystem::path(data) / "vexor";
    }
    // With no home directory known, this is a path relative to the working directory.
    return HomeDirectory() / ".local" / "share" / "vexor";
}

}  // namespace vexor::engine
