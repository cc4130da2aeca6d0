// Content files come from disk and may be damaged: the map and catalogue
// readers must refuse bad bytes with an error, never crash. The first byte
// picks the reader.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "content/HatCatalog.h"
#include "content/SabotagesCatalog.h"
#include "content/StationMap.h"
#include "content/TasksCatalog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexor::Log::SetSink([](vexor::LogLevel, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexor::content;
    if (size == 0)
        return 0;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 4) {
        case 0:
            (void)StationMap::Parse(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                "fuzz.json");
            break;
        case 1:
            (void)TasksCatalog::FromBytes(bytes, "TasksConfig.bin");
            break;
        case 2:
            (void)SabotagesCatalog::FromBytes(bytes, "SabotagesConfig.bin");
            break;
        case 3:
            (void)HatCatalog::FromBytes(bytes, "HatConfig.bin");
            break;
    }
    return 0;
}
