/*
 * Checks which placement and sprite a hat index yields, using a hand-built configuration whose
 * numbers reveal the list they came from. TwoHats serialises five lists into a catalog, SetConfig
 * hands it to the manager, and the getters' results are compared field by field through Same. The
 * tests cover that catalog, a null configuration, and the shipped one that the manager holds when
 * SetConfig is not called.
 */
#include "customization/CustomizationManager.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "content/HatCatalog.h"
#include "engine/scene/Application.h"
#include "match/HatTable.h"
#include "schema/config_generated.h"

namespace vexor::customization {
namespace {

using Hat = CustomizationManager::Hat;

// Two hats; list k places hat j at (10k + j, 100k + j) with scale k + 1.
std::shared_ptr<const content::HatCatalog> TwoHats() {
    flatbuffers::FlatBufferBuilder fbb(512);
    std::vector<flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<Vexor::Config::Hat>>>>
        lists;
    for (int k = 0; k < 5; ++k) {
        std::vector<flatbuffers::Offset<Vexor::Config::Hat>> hats;
        // For k = 3, j = 1 this is (31, 301) at scale 4. No position repeats across the lists, so
        // a getter that reads the wrong list cannot pass.
        for (int j = 0; j < 2; ++j)
            hats.push_back(Vexor::Config::CreateHat(fbb, 10.0f * k + j, 100.0f * k + j, k + 1.0f));
        lists.push_back(fbb.CreateVector(hats));
    }
    // A FlatBuffers table cannot be built while its children are, so the five vectors are finished
    // first and only their offsets are passed here.
    fbb.Finish(
        Vexor::Config::CreateHatConfig(fbb, lists[0], lists[1], lists[2], lists[3], lists[4]));
    auto catalog = content::HatCatalog::FromBytes(
        {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()}, "two hats");
    // ASSERT_TRUE needs a void function, so a failed parse is recorded with EXPECT_TRUE.
    EXPECT_TRUE(catalog);
    return std::make_shared<const content::HatCatalog>(std::move(catalog.value()));
}

bool Same(Hat a, Hat b) {
    return a.X == b.X && a.Y == b.Y && a.Scale == b.Scale;
}

class CustomizationManagerTest : public ::testing::Test {
  protected:
    // Members are constructed in declaration order, so the application exists before Make runs and
    // outlives the pointer below.
    engine::TestApplication app;
    CustomizationManager* manager = CustomizationManager::Make();
};

TEST_F(CustomizationManagerTest, EachPlaceReadsItsOwnPlacementList) {
    manager->SetConfig(TwoHats());
    ASSERT_EQ(manager->HatCount(), 2);
    using Get = Hat (CustomizationManager::*)(int) const;
    // In the file's list order: popup, world, meeting cards, ejection, screens.
    const Get places[] = {&CustomizationManager::GetUITransformForHat,
                          &CustomizationManager::GetTransformForHat,
                          &CustomizationManager::GetChatTransformForHat,
                          &CustomizationManager::GetEjectionTransformForHat,
                          &CustomizationManager::GetScreenTransformForHat};
    // Position k in places must match argument k of CreateHatConfig in TwoHats, because the
    // expected numbers are derived from k alone.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const auto k10 = 10.0f * static_cast<float>(k);
        const auto k100 = 100.0f * static_cast<float>(k);
        const auto scale = static_cast<float>(k) + 1;
        EXPECT_TRUE(Same((manager->*places[k])(0), {k10, k100, scale}));
        EXPECT_TRUE(Same((manager->*places[k])(1), {k10 + 1, k100 + 1, scale}));
        // Past the list, or before it: an empty, invisible placement.
        EXPECT_TRUE(Same((manager->*places[k])(2), {}));
        EXPECT_TRUE(Same((manager->*places[k])(-1), {}));
    }
    // Indices start at 0 but sprite names at 1, so index 0 is "hat1".
    EXPECT_EQ(manager->GetSpriteForHat(0), "hat1");
    EXPECT_EQ(manager->GetSpriteForHat(1), "hat2");
    EXPECT_EQ(manager->GetSpriteForHat(2), "");
    // The world's avatars read the same configuration.
    const match::HatTable::Look world = match::HatTable::Of(2);
    // HatTable counts from 1: hat 2 is index 1. The world list is k = 1, which gives (10 + 1, 100
    // + 1) and scale 2.
    EXPECT_EQ(world.sprite, manager->GetSpriteForHat(1));
    EXPECT_EQ(world.position, (Vec2{11, 101}));
    EXPECT_EQ(world.scale, 2);
    EXPECT_EQ(manager->GetSpriteForPet(0), "pet1");
    // Pet indices run from 0 to kPetCount - 1, so kPetCount is the first one past the end.
    EXPECT_EQ(manager->GetSpriteForPet(CustomizationManager::kPetCount), "");
}

TEST_F(CustomizationManagerTest, WithoutAConfigurationHatsHaveNoPlaceAndNoSprite) {
    manager->SetConfig(nullptr);
    EXPECT_EQ(manager->GetHatConfig(), nullptr);
    EXPECT_EQ(manager->HatCount(), 0);
    EXPECT_TRUE(Same(manager->GetScreenTransformForHat(0), {}));
    EXPECT_EQ(manager->GetSpriteForHat(0), "");
}

TEST_F(CustomizationManagerTest, TheShippedConfigurationGivesEveryHatItsOwnSprite) {
    ASSERT_NE(manager->GetHatConfig(), nullptr) << "Configs/HatConfig.bin was not read";
    std::set<std::string> sprites;
    for (int hat = 0; hat < manager->HatCount(); ++hat) {
        sprites.insert(manager->GetSpriteForHat(hat));
        // A missing placement has scale 0, so this shows that the hat has an entry in the screens
        // list.
        EXPECT_GT(manager->GetScreenTransformForHat(hat).Scale, 0);
    }
    // The set drops repeated names, so the sizes agree only if no two hats share a sprite.
    EXPECT_EQ(sprites.size(), static_cast<std::size_t>(manager->HatCount()));
    EXPECT_EQ(hud::AvatarLooks::Current(), manager);
}

}  // namespace
}  // namespace vexor::customization
