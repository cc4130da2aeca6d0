// Content files come from disk and may be damaged: the map and catalogue
// readers must refuse bad bytes with an error, never crash. The first byte
// picks the reader. Catalogues are fed whole (they are small); the map is fed
// one section at a time: the input is that section's JSON, put into the
// shipped map in place of its own, so each input is small and still reaches
// the checks behind a well-formed document. Text that is no JSON goes to the
// map reader as it is.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "content/HatCatalog.h"
#include "content/SabotagesCatalog.h"
#include "content/StationMap.h"
#include "content/TasksCatalog.h"

namespace {

using nlohmann::json;

json ShippedMap() {
    std::ifstream in(VEXOR_STATION_MAP_SOURCE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    json map = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    return map.is_object() ? map : json::object();
}

void ParseMapSection(std::uint8_t selector, std::string_view text) {
    using vexor::content::StationMap;
    static const json shipped = ShippedMap();
    json section = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (section.is_discarded() || shipped.empty()) {
        (void)StationMap::Parse(text, "fuzz.json");
        return;
    }
    json map = shipped;
    auto it = map.begin();
    std::advance(it, selector % map.size());
    *it = std::move(section);
    (void)StationMap::Parse(map.dump(), "fuzz.json");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexor::Log::SetSink([](vexor::LogLevel, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexor::content;
    if (size < 2)
        return 0;
    const std::vector<std::uint8_t> bytes(data + 2, data + size);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (data[0] % 4) {
        case 0:
            ParseMapSection(data[1], text);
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
