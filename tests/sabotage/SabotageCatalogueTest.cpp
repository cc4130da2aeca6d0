/*
 * Tests how a sabotage catalogue is loaded from bytes and what a bad entry does to the running
 * scene. There are two loaders: the strict one refuses a file with a bad entry, while the dropping
 * one keeps the usable rest and lists what it left out. The scene is then started on the same
 * entries, to show that a dropped sabotage has no button and no effect.
 */
#include <gtest/gtest.h>

#include "SabotageScene.h"

namespace vexor::sabotage::testing {
namespace {

// Each bad entry goes alone; the rest of the file is kept.
TEST(SabotageCatalogueTest, BadEntriesAreDroppedAndTheirButtonsStayHidden) {
    struct Case {
        const char* why;
        SabotageEntry bad;
    };
    const std::vector<Case> cases = {
        {"a repeated ID", Door(1, "Door-Jack-Armory")},
        {"an ID that does not fit a byte", Door(200, "Door-Jack-Armory")},
        {"a door that is not Type 1", Door(9, "Door-Jack-Armory", 2)},
        {"a door closed for no time", Door(9, "Door-Jack-Armory", 1, 0)},
        {"a negative cooldown", Door(9, "Door-Jack-Armory", 1, 10, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<SabotageEntry> entries = StandardSabotages();
        entries.pop_back();  // the armory's good entry
        entries.push_back(c.bad);
        auto catalog = content::SabotagesCatalog::FromBytesDroppingBad(SabotageBytes(entries), "f");
        ASSERT_TRUE(catalog.ok());
        // With one bad entry in the list, one is dropped and the others stay usable, while the
        // strict loader refuses the same bytes.
        EXPECT_EQ(catalog->Dropped().size(), 1u);
        EXPECT_EQ(catalog->Usable().size(), entries.size() - 1);
        EXPECT_FALSE(content::SabotagesCatalog::FromBytes(SabotageBytes(entries), "f").ok());

        SabotageScene scene(entries);
        scene.Start(true);
        // In the repeated-ID case button 1 rightly exists, made from the good entry, so the check
        // looks at 5, the armory's usual number. In the other cases the bad ID itself must have no
        // button.
        EXPECT_EQ(scene.manager->ButtonOf(c.bad.id == 1 ? 5 : c.bad.id), nullptr);
        engine::Node* armory =
            scene.manager->GetParts().map.root.Get()->Find("Body/Station/Door-Jack-Armory");
        // The button's node is part of the map whatever the catalogue says, so it must be found,
        // but inactive.
        ASSERT_NE(armory, nullptr);
        EXPECT_FALSE(armory->ActiveSelf());
        scene.Sabotage(c.bad.id);  // the server must not; nothing happens
        scene.app.Run(1);
        EXPECT_FALSE(scene.DoorSet("Door-Jack-Armory").ActiveSelf());
        EXPECT_TRUE(scene.Button(1).IsCooldownActive()) << "the good ones are on the map";
    }
}

TEST(SabotageCatalogueTest, AFileThatIsNoCatalogueIsRefusedWithoutACrash) {
    std::vector<std::uint8_t> bytes = SabotageBytes(StandardSabotages());
    // The cuts cover no bytes at all, fewer than the 4 bytes of a root offset, and a file that
    // breaks off halfway.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, bytes.size() / 2}) {
        std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(content::SabotagesCatalog::FromBytesDroppingBad(truncated, "f").ok()) << cut;
    }
    // A well-formed file with an empty list is refused too.
    EXPECT_FALSE(content::SabotagesCatalog::FromBytesDroppingBad(SabotageBytes({}), "f").ok());
}

TEST(SabotageCatalogueTest, TheShippedCatalogueLoadsWhole) {
    auto catalog = LoadSabotagesCatalog();
    ASSERT_TRUE(catalog.has_value());
    EXPECT_TRUE(catalog->Dropped().empty());
    // The count is fixed here, so adding or removing a shipped sabotage means changing this
    // number.
    EXPECT_EQ(catalog->Usable().size(), 8u);
}

}  // namespace
}  // namespace vexor::sabotage::testing
