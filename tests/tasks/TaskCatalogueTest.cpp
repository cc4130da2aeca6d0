/*
 * Feeds catalogues built in memory to the two readers: one drops a bad entry and keeps the rest,
 * the other refuses the whole buffer. A task's ID is its position plus one, so a dropped entry has
 * to leave a gap, or later IDs would shift. Other tests follow that gap into a game start, damage
 * the bytes, check that panels are shared, and load the installed catalogue.
 */
#include <gtest/gtest.h>

#include "TaskScene.h"
#include "tasks/GameTask.h"

namespace vexor::tasks::testing {
namespace {

// Each bad entry goes alone; the others keep their positions, as the
// server names tasks by position.
TEST(TaskCatalogueTest, ABadEntryIsDroppedAndTheOthersKeepTheirPlaces) {
    struct Case {
        const char* name;
        TaskEntry bad;
    };
    // Each row breaks one rule and is otherwise sound. Object 11 belongs to the first standard
    // task, and the entry with ID 9 will stand at position 2.
    const std::vector<Case> cases = {
        {"no name", {"", "", 15}},
        {"unknown panel", {"Odd", "", 15, {{}}, "Tasks/Nothing"}},
        {"object used twice", {"Twice", "", 11}},
        {"wrong ID", {"Moved", "", 15, {{}}, "Tasks/FixThePipesTask", 9}},
        {"no step set", {"Setless", "", 15, {}}},
        {"multi-step without steps", {"Empty long", "Long", 15}},
        {"a step reusing an object", {"Reuse", "Long", 15, {{{"Again", 11}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TaskEntry> entries = StandardTasks();
        // Goes in at index 1, so the bad entry takes ID 2 and "Reroute power" moves from ID 2 to
        // ID 3.
        entries.insert(entries.begin() + 1, c.bad);
        auto catalog =
            content::TasksCatalog::FromBytesDroppingBad(CatalogueBytes(entries), "TasksConfig.bin");
        ASSERT_TRUE(catalog.ok());
        ASSERT_EQ(catalog->Dropped().size(), 1u);
        // A prefix test: the path may go on to name the field, but it must begin with the bad
        // entry's index.
        EXPECT_EQ(catalog->Dropped()[0].path.rfind("Tasks[1]", 0), 0u)
            << catalog->Dropped()[0].path;
        EXPECT_EQ(catalog->Find(2), nullptr);
        ASSERT_NE(catalog->Find(3), nullptr);
        EXPECT_EQ(content::Text(catalog->Find(3)->Name()), "Reroute power");
        // The strict reader refuses the same file.
        EXPECT_FALSE(content::TasksCatalog::FromBytes(CatalogueBytes(entries), "x").ok());
    }
}

TEST(TaskCatalogueTest, AGameStartNamingADroppedTaskSkipsItsRow) {
    std::vector<TaskEntry> entries = StandardTasks();
    entries[2].name.clear();  // "Fix the leak" (ID 3) is dropped
    TaskScene scene(entries);
    // Of these IDs just 1 has an entry: 3 was dropped, and 0 and 127 name nothing. One row is
    // left.
    scene.Assign({{3, 1, 0, 127}, {0, 0, 0, 0}, 8, {}});
    EXPECT_EQ(scene.manager->GetTasksList(true), (std::vector<int>{11}));
    EXPECT_EQ(scene.manager->GetGameTask(13), nullptr);
    scene.Use(11);
    // The number sent is the row among the kept tasks. Task 1 came second in the assignment but is
    // row 0 once task 3 is skipped.
    EXPECT_EQ(scene.sink.TaskIds(GameUDPEndpoints::TaskStart), (std::vector<int>{0}));
}

TEST(TaskCatalogueTest, BuffersThatFailVerificationAreRefused) {
    std::vector<std::uint8_t> bytes = CatalogueBytes(StandardTasks());
    // An empty buffer, one of three bytes, and a real catalogue cut in half.
    const std::vector<std::vector<std::uint8_t>> broken = {
        {}, {1, 2, 3}, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)};
    for (const auto& b : broken)
        EXPECT_FALSE(content::TasksCatalog::FromBytesDroppingBad(b, "x").ok());
    // Flipped bytes anywhere: refused or read, never a crash.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::vector<std::uint8_t> flipped = bytes;
        // The mask is not zero, so the byte does change. A buffer that still loads is then read
        // through TaskObjectIds(), to exercise its contents as well as the loading.
        flipped[i] ^= 0xA5;
        auto catalog = content::TasksCatalog::FromBytesDroppingBad(flipped, "x");
        if (catalog.ok())
            (void)catalog->TaskObjectIds();
    }
}

TEST(TaskCatalogueTest, TasksNamingOnePanelShareIt) {
    TaskScene scene;
    ASSERT_NE(scene.manager->GetGameTask(11), nullptr);
    // Objects 11, 13 and 22 lead to the same instance, so state left in a panel by one task is met
    // by the next; the single overlay child confirms that no second copy was built.
    EXPECT_EQ(scene.manager->GetGameTask(11), scene.manager->GetGameTask(13));
    EXPECT_EQ(scene.manager->GetGameTask(11), scene.manager->GetGameTask(22));  // a step's
    EXPECT_EQ(scene.overlay->ChildCount(), 1u);
}

}  // namespace
}  // namespace vexor::tasks::testing

namespace vexor::tasks::testing {
namespace {

// Guards the shipped data: an entry that the tolerant reader would quietly drop fails here. A
// missing folder gives an empty result.
TEST(TaskCatalogueTest, TheInstalledCatalogueLoadsWhole) {
    const auto catalog = LoadTasksCatalog();
    ASSERT_TRUE(catalog.has_value());
    EXPECT_TRUE(catalog->Dropped().empty());
    EXPECT_GT(catalog->Count(), 0);
    EXPECT_FALSE(LoadTasksCatalog(std::filesystem::path("/nonexistent")).has_value());
}

}  // namespace
}  // namespace vexor::tasks::testing
