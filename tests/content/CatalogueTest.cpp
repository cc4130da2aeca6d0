/*
 * Tests the loading of the task, sabotage and hat catalogues, and the checks that tie them to the
 * station map. The cases start from the shipped JSON, break one thing in it, compile it to binary
 * and load that, so the loader sees a well-formed file with wrong content. Other tests damage the
 * bytes themselves or hand a file to the wrong catalogue. The cross checks go one step further:
 * each source must load on its own, and only the comparison between them may fail. The last test
 * covers how the data folder is found.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "ContentFixtures.h"
#include "content/StationContent.h"

namespace vexor::content {
namespace {

using nlohmann::json;

// Brings the three catalogue types, which share no base here, to one result: the error, or nullopt
// if the file loaded. Any name other than the first two is loaded as a hat catalogue. The bytes
// are taken by value because the loader is handed them with a move; callers that need them again
// pass a copy.
std::optional<ContentError> LoadProblem(std::string_view catalogue,
                                        std::vector<std::uint8_t> bytes) {
    std::string file = std::string(catalogue) + ".bin";
    if (catalogue == "TasksConfig") {
        auto result = TasksCatalog::FromBytes(std::move(bytes), file);
        if (!result)
            return result.error();
    } else if (catalogue == "SabotagesConfig") {
        auto result = SabotagesCatalog::FromBytes(std::move(bytes), file);
        if (!result)
            return result.error();
    } else {
        auto result = HatCatalog::FromBytes(std::move(bytes), file);
        if (!result)
            return result.error();
    }
    return std::nullopt;
}

// The path must match exactly, while the message is only a fragment to be found in the error. The
// name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct BrokenCatalogue {
    const char* name;
    const char* catalogue;
    std::function<void(json&)> breakIt;
    const char* path;
    const char* message;
};

// The edits address the shipped JSON by index, so reordering those files can break cases here.
// Indexes count from 0 but task IDs from 1: Tasks[1] is position 2 and must have ID 2. Each edit
// has to cause the first problem the loader meets, since only one is reported; a side effect
// caught earlier would hide the one under test.
const BrokenCatalogue kBrokenCatalogues[] = {
    {"TaskIdIsNotItsPosition", "TasksConfig", [](json& c) { c["Tasks"][1]["ID"] = 3; },
     "Tasks[1].ID", "position 2 must have ID 2, got 3"},
    {"NoTasks", "TasksConfig", [](json& c) { c["Tasks"] = json::array(); }, "Tasks", "no tasks"},
    {"UnknownPanel", "TasksConfig", [](json& c) { c["Tasks"][0]["PanelFile"] = "Tasks/Juggling"; },
     "Tasks[0].PanelFile", "not a mini-game panel"},
    {"StepWithUnknownPanel", "TasksConfig",
     [](json& c) { c["Tasks"][8]["SubTaskSets"][1]["SubTasks"][0].erase("PanelFile"); },
     "Tasks[8].SubTaskSets[1].SubTasks[0].PanelFile", "not a mini-game panel"},
    {"AssignableTaskWithoutSteps", "TasksConfig",
     [](json& c) { c["Tasks"][2].erase("SubTaskSets"); }, "Tasks[2].SubTaskSets",
     "needs a step set"},
    {"LongTaskWithAnEmptySet", "TasksConfig",
     [](json& c) { c["Tasks"][10]["SubTaskSets"][0] = json::object(); },
     "Tasks[10].SubTaskSets[0].SubTasks", "needs steps in every set"},
    {"SingleStepTaskWithSteps", "TasksConfig",
     [](json& c) { c["Tasks"][0]["SubTaskSets"] = c["Tasks"][9]["SubTaskSets"]; },
     "Tasks[0].SubTaskSets[0].SubTasks", "has no steps"},
    {"TaskObjectUsedTwice", "TasksConfig",
     [](json& c) { c["Tasks"][9]["SubTaskSets"][0]["SubTasks"][0]["TaskObjectID"] = 4; },
     "Tasks[9].SubTaskSets[0].SubTasks[0].TaskObjectID", "task object 4 is used twice"},
    {"NamelessTask", "TasksConfig", [](json& c) { c["Tasks"][3].erase("Name"); }, "Tasks[3].Name",
     "needs a name"},
    {"UnknownSabotage", "SabotagesConfig", [](json& c) { c["Sabotages"][2]["Name"] = "Gravity"; },
     "Sabotages[2].Name", "not a sabotage the game knows"},
    {"DuplicateSabotageId", "SabotagesConfig", [](json& c) { c["Sabotages"][4]["ID"] = 1; },
     "Sabotages[4].ID", "unique"},
    {"DuplicateSabotageName", "SabotagesConfig",
     [](json& c) { c["Sabotages"][4]["Name"] = "Door-Jack-Security"; }, "Sabotages[4].Name",
     "duplicate name"},
    {"DoorOfTheWrongKind", "SabotagesConfig", [](json& c) { c["Sabotages"][3]["Type"] = 2; },
     "Sabotages[3].Type", "must have Type 1"},
    {"CriticalOfTheDoorKind", "SabotagesConfig", [](json& c) { c["Sabotages"][2]["Type"] = 1; },
     "Sabotages[2].Type", "must not have Type 1"},
    {"DoorThatNeverCloses", "SabotagesConfig",
     [](json& c) { c["Sabotages"][5].erase("TimeToComplete"); }, "Sabotages[5].TimeToComplete",
     "must be positive"},
    {"EnergyWithoutRepairs", "SabotagesConfig", [](json& c) { c["Sabotages"][1].erase("Tasks"); },
     "Sabotages[1].Tasks", "needs repair tasks"},
    {"RepairListedTwice", "SabotagesConfig",
     [](json& c) {
         // A braced list of plain numbers becomes a JSON array. It would become an object only if
         // each element were a pair starting with a string.
         c["Sabotages"][1]["Tasks"] = {13, 13};
     },
     "Sabotages[1].Tasks", "listed twice"},
    {"HatListsOfDifferentLengths", "HatConfig", [](json& c) { c["HatsChat"].erase(0); }, "HatsChat",
     "every list has one per hat"},
    {"MissingHatList", "HatConfig", [](json& c) { c.erase("HatsEjection"); }, "HatsEjection",
     "empty"},
    {"InvisibleHat", "HatConfig", [](json& c) { c["Hats"][3]["Scale"] = 0; }, "Hats[3]",
     "positive Scale"},
};

class BrokenCatalogueTest : public ::testing::TestWithParam<BrokenCatalogue> {};

TEST_P(BrokenCatalogueTest, ReportsTheFirstProblemWithItsPath) {
    const auto& param = GetParam();
    json source = testing::ShippedCatalogueJson(param.catalogue);
    // The edit is made on the JSON before compiling, so it must still fit the schema: wrong values
    // and absent fields are possible, unknown fields or wrong types are not.
    param.breakIt(source);
    auto problem = LoadProblem(param.catalogue, testing::CompileCatalogue(source, param.catalogue));
    ASSERT_TRUE(problem) << "accepted a broken catalogue";
    EXPECT_EQ(problem->file, std::string(param.catalogue) + ".bin");
    EXPECT_EQ(problem->path, param.path) << problem->ToString();
    EXPECT_NE(problem->message.find(param.message), std::string::npos) << problem->ToString();
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenCatalogueTest, ::testing::ValuesIn(kBrokenCatalogues),
                         [](const auto& info) { return std::string(info.param.name); });

class CatalogueBytesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CatalogueBytesTest, ShippedSourceLoadsAndDamagedBytesAreRefused) {
    std::string_view catalogue = GetParam();
    // The undamaged bytes must load first; otherwise the refusals below would prove nothing.
    auto bytes = testing::CompileCatalogue(testing::ShippedCatalogueJson(catalogue), catalogue);
    EXPECT_FALSE(LoadProblem(catalogue, bytes));

    // The cuts run from no data at all, through 3 bytes, less than the 4-byte root offset of a
    // FlatBuffer, and 8 bytes, which end before any table, to half of a real file. They must be
    // refused as not valid before any content is checked.
    for (size_t size : {size_t{0}, size_t{3}, size_t{8}, bytes.size() / 2}) {
        auto problem = LoadProblem(catalogue, {bytes.begin(), bytes.begin() + size});
        ASSERT_TRUE(problem) << "accepted " << size << " of " << bytes.size() << " bytes";
        EXPECT_NE(problem->message.find("not a valid"), std::string::npos) << problem->ToString();
    }
    // Every seventh byte is changed, beginning with byte 0, which belongs to the root offset. Only
    // a refusal is expected, not a certain message, because the damage may be noticed at different
    // places in each catalogue.
    auto garbage = bytes;
    for (size_t i = 0; i < garbage.size(); i += 7)
        garbage[i] ^= 0xA5;
    EXPECT_TRUE(LoadProblem(catalogue, garbage));
}

INSTANTIATE_TEST_SUITE_P(Catalogues, CatalogueBytesTest,
                         ::testing::Values("TasksConfig", "SabotagesConfig", "HatConfig"));

// The binary holds no field names, so a file of another catalogue cannot be recognised by its
// keys.
TEST(CatalogueTest, AFileOfAnotherCatalogueIsRefused) {
    auto hats = testing::CompileCatalogue(testing::ShippedCatalogueJson("HatConfig"), "HatConfig");
    EXPECT_TRUE(LoadProblem("TasksConfig", hats));
    EXPECT_TRUE(LoadProblem("SabotagesConfig", hats));
}

TEST(CatalogueTest, AMissingFileIsAClearError) {
    auto result = TasksCatalog::Load("/nonexistent/TasksConfig.bin");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().file, "/nonexistent/TasksConfig.bin");
    EXPECT_NE(result.error().message.find("cannot open"), std::string::npos);
}

// Checks across the map and the catalogues.
class CrossCheckTest : public ::testing::Test {
  protected:
    // Puts the three sources through their real loaders, so ValidateContent gets only what passed
    // each loader alone. EXPECT is used because ASSERT cannot return from a function with a
    // result. If a source fails to load, the test is already marked as failed, and the returned
    // error stops the code before it reads a missing value.
    std::optional<ContentError> Check(const json& tasks, const json& sabotages, const json& map) {
        auto loadedMap = StationMap::Parse(map.dump(), "station.json");
        EXPECT_TRUE(loadedMap) << loadedMap.error().ToString();
        auto loadedTasks = TasksCatalog::FromBytes(testing::CompileCatalogue(tasks, "TasksConfig"),
                                                   "TasksConfig.bin");
        EXPECT_TRUE(loadedTasks) << loadedTasks.error().ToString();
        auto loadedSabotages = SabotagesCatalog::FromBytes(
            testing::CompileCatalogue(sabotages, "SabotagesConfig"), "SabotagesConfig.bin");
        EXPECT_TRUE(loadedSabotages) << loadedSabotages.error().ToString();
        if (!loadedMap || !loadedTasks || !loadedSabotages)
            return ContentError{"", "", "did not load"};
        return ValidateContent(loadedMap.value(), loadedTasks.value(), loadedSabotages.value());
    }
    // GoogleTest builds a new fixture for each test, so the tests may edit these copies freely.
    json tasks = testing::ShippedCatalogueJson("TasksConfig");
    json sabotages = testing::ShippedCatalogueJson("SabotagesConfig");
    json map = testing::ShippedMapJson();
};

TEST_F(CrossCheckTest, ShippedFilesAgree) {
    EXPECT_FALSE(Check(tasks, sabotages, map));
}

TEST_F(CrossCheckTest, CatalogueTaskObjectMissingFromTheMap) {
    // The catalogue names an object the map lacks, so the error points at TasksConfig.bin; the
    // opposite case below points at station.json.
    tasks["Tasks"][2]["TaskObjectID"] = 99;
    auto problem = Check(tasks, sabotages, map);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->ToString(),
              "TasksConfig.bin: Tasks: task object Tasks_99 is not on the map");
}

TEST_F(CrossCheckTest, MapTaskObjectUnknownToTheCatalogue) {
    map["rooms"][0]["tasks"].push_back({{"id", 99}, {"position", {-7, 2}}, {"radius", 1.0}});
    // The map must stay valid by itself, or it would fail in Parse before the cross check. So the
    // new object gets a waypoint at its own position, and the waypoint a link to the rest of the
    // network.
    map["waypoints"].push_back({{"name", "AtTask99"}, {"position", {-7, 2}}});
    map["waypointLinks"].push_back({"AtTask99", "LobbyWest"});
    auto problem = Check(tasks, sabotages, map);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->ToString(),
              "station.json: /rooms/0/tasks/3: Tasks_99 is used by no task of the catalogue");
}

TEST_F(CrossCheckTest, RepairTaskThatIsNotASabotageTask) {
    // Task 5 exists, so the ID itself is good; only its type is wrong for a repair.
    sabotages["Sabotages"][0]["Tasks"] = {5};
    auto problem = Check(tasks, sabotages, map);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->path, "Sabotages[0].Tasks");
    EXPECT_NE(problem->message.find("task 5 is not a task of type \"Sabotage\""),
              std::string::npos);
}

TEST_F(CrossCheckTest, SabotageTaskThatRepairsNothing) {
    // The list loses task 14, which then is a sabotage task that no sabotage asks for.
    sabotages["Sabotages"][1]["Tasks"] = {13};
    auto problem = Check(tasks, sabotages, map);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->message.find("repair task 14 belongs to no sabotage"), std::string::npos);
}

TEST_F(CrossCheckTest, DoorSetWithoutItsSabotage) {
    auto& list = sabotages["Sabotages"];
    // The name must be in the shipped list, as erase needs an iterator to a real element. The
    // shorter catalogue still loads; only the map's door set shows that something is gone.
    list.erase(std::find_if(list.begin(), list.end(),
                            [](const json& s) { return s["Name"] == "Door-Jack-Lobby"; }));
    auto problem = Check(tasks, sabotages, map);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->message.find("no sabotage closes the door set \"Door-Jack-Lobby\""),
              std::string::npos);
}

TEST(DataRootTest, TheEnvironmentPointsAtAnotherDataFolder) {
    // The process ID keeps test runs going on at the same time out of each other's folder.
    auto dir =
        std::filesystem::temp_directory_path() / ("vexor-data-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Configs");
    // One byte is no valid catalogue, yet the folder must be found: the search does not judge the
    // content.
    std::ofstream(dir / "Configs" / "TasksConfig.bin") << "x";
    ::setenv("VEXOR_DATA_DIR", dir.c_str(), 1);
    auto root = FindDataRoot();
    ::unsetenv("VEXOR_DATA_DIR");
    // The variable and the folder are cleared before the first ASSERT, so a failure leaves neither
    // behind for later tests.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(root);
    EXPECT_EQ(*root, dir.lexically_normal());
    // Without it the build tree's folder is found.
    auto built = FindDataRoot();
    ASSERT_TRUE(built);
    EXPECT_TRUE(std::filesystem::exists(*built / "Configs" / "station.json"));
}

}  // namespace
}  // namespace vexor::content
