/*
 * Locates the game data folder, loads the station map and the catalogues from it, and checks that
 * they agree with each other. FindDataRoot yields a root, StationContent::Load reads each file
 * below it, and ValidateContent then compares the files in both directions: what a catalogue
 * refers to must exist, and the map's task objects and door sets must be used. Loading and
 * checking stop at the first problem, which becomes the returned error.
 */
#include "content/StationContent.h"

#include <cstdlib>
#include <set>
#include <system_error>

#include "content/Names.h"

#ifndef VEXOR_BUILD_DATA_DIR
#define VEXOR_BUILD_DATA_DIR ""
#endif

namespace vexor::content {

namespace {

namespace fs = std::filesystem;

// Looks for the tasks file alone, so a root that lacks another file is still chosen and the gap
// shows up in Load. With the error_code overload an unreadable path counts as not found instead of
// throwing.
bool HoldsCatalogues(const fs::path& root) {
    std::error_code error;
    return fs::is_regular_file(root / kConfigsFolder / kTasksConfigFile, error);
}

// Follows the kernel's link to the running executable, so the result does not depend on the
// working directory. If the link cannot be read, FindDataRoot goes on without the two candidates
// built from it.
std::optional<fs::path> ProgramFolder() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return program.parent_path();
}

std::optional<ContentError> CheckTaskObjects(const StationMap& map, const TasksCatalog& tasks,
                                             const std::string& tasksFile) {
    std::set<int> used;
    for (int id : tasks.TaskObjectIds()) {
        used.insert(id);
        if (map.FindTaskObject(id) == nullptr) {
            return ContentError{tasksFile, "Tasks",
                                "task object Tasks_" + std::to_string(id) + " is not on the map"};
        }
    }
    // The reverse check needs the complete set of used IDs, so it has to wait for the loop above.
    // Positions count from zero: the first task of the third room is reported as
    // "/rooms/2/tasks/0".
    for (size_t r = 0; r < map.rooms.size(); ++r) {
        for (size_t t = 0; t < map.rooms[r].tasks.size(); ++t) {
            const TaskObject& object = map.rooms[r].tasks[t];
            if (!used.contains(object.id)) {
                return ContentError{kStationMapFile,
                                    "/rooms/" + std::to_string(r) + "/tasks/" + std::to_string(t),
                                    object.Name() + " is used by no task of the catalogue"};
            }
        }
    }
    return std::nullopt;
}

std::optional<ContentError> CheckSabotages(const StationMap& map, const TasksCatalog& tasks,
                                           const SabotagesCatalog& sabotages,
                                           const std::string& sabotagesFile) {
    std::set<int> repairTasks;
    const auto& list = *sabotages.Root()->Sabotages();
    for (flatbuffers::uoffset_t i = 0; i < list.size(); ++i) {
        const auto& sabotage = *list.Get(i);
        std::string path = "Sabotages[" + std::to_string(i) + "]";
        if (SabotagesCatalog::IsDoor(sabotage) &&
            map.FindDoorSet(Text(sabotage.Name())) == nullptr) {
            return ContentError{sabotagesFile, path + ".Name",
                                "the map has no door set for this sabotage"};
        }
        // A FlatBuffers vector left out of the file reads as null, so it must be skipped before
        // the loop dereferences it.
        if (sabotage.Tasks() == nullptr)
            continue;
        for (int id : *sabotage.Tasks()) {
            const auto* task = tasks.Find(id);
            if (task == nullptr || !TasksCatalog::IsRepair(*task)) {
                return ContentError{
                    sabotagesFile, path + ".Tasks",
                    "task " + std::to_string(id) + " is not a task of type \"Sabotage\""};
            }
            repairTasks.insert(id);
        }
    }
    for (const auto& set : map.doorSets) {
        if (sabotages.FindByName(set.sabotage) == nullptr) {
            return ContentError{sabotagesFile, "Sabotages",
                                "no sabotage closes the door set \"" + set.sabotage + "\""};
        }
    }
    // Relies on task IDs running from 1 to Count without gaps, since the result of Find is
    // dereferenced directly.
    for (int id = 1; id <= tasks.Count(); ++id) {
        if (TasksCatalog::IsRepair(*tasks.Find(id)) && !repairTasks.contains(id)) {
            return ContentError{sabotagesFile, "Sabotages",
                                "repair task " + std::to_string(id) + " belongs to no sabotage"};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> FindDataRoot() {
    std::vector<fs::path> candidates;
    if (const char* dir = std::getenv("VEXOR_DATA_DIR"); dir != nullptr && *dir != '\0') {
        candidates.emplace_back(dir);
    }
    if (auto folder = ProgramFolder()) {
        candidates.push_back(*folder);
        candidates.push_back(*folder / ".." / "share" / "vexor");
    }
    if (*VEXOR_BUILD_DATA_DIR != '\0')
        candidates.emplace_back(VEXOR_BUILD_DATA_DIR);
    // The order of the candidates is their priority. A folder without the tasks file is passed
    // over, even one named by the environment variable. The path is tidied as text only:
    // "/opt/bin/../share/vexor" becomes "/opt/share/vexor".
    for (const auto& candidate : candidates) {
        if (HoldsCatalogues(candidate))
            return candidate.lexically_normal();
    }
    return std::nullopt;
}

ContentResult<StationContent> StationContent::Load(const fs::path& dataRoot) {
    fs::path configs = dataRoot / kConfigsFolder;
    auto map = StationMap::Load(configs / kStationMapFile);
    if (!map)
        return map.error();
    auto tasks = TasksCatalog::Load(configs / kTasksConfigFile);
    if (!tasks)
        return tasks.error();
    auto sabotages = SabotagesCatalog::Load(configs / kSabotagesConfigFile);
    if (!sabotages)
        return sabotages.error();
    auto hats = HatCatalog::Load(configs / kHatConfigFile);
    if (!hats)
        return hats.error();
    // Must come before the moves below, which empty the local values. Hats take no part in the
    // cross-file checks.
    if (auto problem = ValidateContent(map.value(), tasks.value(), sabotages.value()))
        return *problem;
    return StationContent{std::move(map.value()), std::move(tasks.value()),
                          std::move(sabotages.value()), std::move(hats.value())};
}

// Errors carry the standard file names, even when the catalogues were built from bytes under
// another name.
std::optional<ContentError> ValidateContent(const StationMap& map, const TasksCatalog& tasks,
                                            const SabotagesCatalog& sabotages) {
    if (auto problem = CheckTaskObjects(map, tasks, kTasksConfigFile))
        return problem;
    return CheckSabotages(map, tasks, sabotages, kSabotagesConfigFile);
}

}  // namespace vexor::content
