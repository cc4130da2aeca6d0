#pragma once

#include <filesystem>
#include <optional>

#include "content/ContentError.h"
#include "content/HatCatalog.h"
#include "content/SabotagesCatalog.h"
#include "content/StationMap.h"
#include "content/TasksCatalog.h"

namespace vexor::content {

// File names inside the read-only data folder's "Configs" folder.
inline constexpr const char* kConfigsFolder = "Configs";
inline constexpr const char* kTasksConfigFile = "TasksConfig.bin";
inline constexpr const char* kSabotagesConfigFile = "SabotagesConfig.bin";
inline constexpr const char* kHatConfigFile = "HatConfig.bin";
inline constexpr const char* kStationMapFile = "station.json";

// The read-only data folder (the one holding "Configs"): $VEXOR_DATA_DIR when
// set, else next to the running program (<dir>/Configs, then
// <dir>/../share/vexor/Configs), else the build tree's. Empty when none holds
// the catalogues.
std::optional<std::filesystem::path> FindDataRoot();

// Everything the client and the server read about the station, loaded and
// checked together.
struct StationContent {
    StationMap map;
    TasksCatalog tasks;
    SabotagesCatalog sabotages;
    HatCatalog hats;

    static ContentResult<StationContent> Load(const std::filesystem::path& dataRoot);
};

// The checks that span files: every task object of the catalogue stands on
// the map and every map task object is in the catalogue; every door sabotage
// has its door set and every door set its sabotage; repair tasks are tasks of
// type "Sabotage" and every such task repairs some sabotage.
std::optional<ContentError> ValidateContent(const StationMap& map, const TasksCatalog& tasks,
                                            const SabotagesCatalog& sabotages);

}  // namespace vexor::content
