// The settings file is read back at every start and may be damaged in any
// way: whatever is whole must load, nothing may crash. Parsed from memory,
// as the file's content, so no input touches the disk.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/Log.h"
#include "engine/platform/Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexor::Log::SetSink([](vexor::LogLevel, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto settings = vexor::engine::Settings::FromText(
        std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char* key : {"FPS", "user_id", "device_id", "display_name", "MuteSound", "volume"}) {
        settings->GetInt(key);
        settings->GetIntOf(key, 30, {30, 60});
        settings->GetIntIn(key, 0, 0, 255);
        settings->GetFloat(key);
        settings->GetString(key);
        settings->GetBool(key);
    }
    // What was read must write back.
    settings->SetString("display_name", "Ana");
    return 0;
}
