// The checks that span files: a tasks or sabotages catalogue from the input
// (the first byte picks which) is checked against the shipped map and the
// other shipped catalogue, as the client and the server check their data
// folder at start. A catalogue must be readable to reach the checks; one
// that is not is refused by its reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "content/StationContent.h"

namespace {

using namespace vexor::content;

const StationContent& Shipped() {
    static const std::optional<StationContent> content = [] {
        const auto root = FindDataRoot();
        if (!root)
            return std::optional<StationContent>();
        auto loaded = StationContent::Load(*root);
        return loaded ? std::optional(std::move(loaded.value())) : std::nullopt;
    }();
    if (!content)
        std::abort();  // the build's data folder must load
    return *content;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexor::Log::SetSink([](vexor::LogLevel, std::string_view, std::string_view) {});
    (void)Shipped();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const StationContent& shipped = Shipped();
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (data[0] % 2 == 0) {
        if (auto tasks = TasksCatalog::FromBytes(std::move(bytes), "TasksConfig.bin"))
            (void)ValidateContent(shipped.map, tasks.value(), shipped.sabotages);
    } else if (auto sabotages =
                   SabotagesCatalog::FromBytes(std::move(bytes), "SabotagesConfig.bin")) {
        (void)ValidateContent(shipped.map, shipped.tasks, sabotages.value());
    }
    return 0;
}
