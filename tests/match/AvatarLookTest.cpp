// What an avatar shows: name, number, colour, hat, vents and the ghost.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AvatarFixture.h"
#include "content/HatCatalog.h"
#include "core/Constants.h"
#include "engine/ui/Canvas.h"
#include "match/HatTable.h"
#include "presentation/ZOrderSorter.h"
#include "presentation/ZOrderSorterUI.h"

namespace vexor {
namespace {

using Palette = core::Game::Constants;

// Finds the avatar's visible parts by the path constants of PlayerController, so the tests look at
// the rendered components themselves and not only at the avatar's own fields.
class AvatarLookTest : public testing::AvatarTest {
  protected:
    engine::Node& Part(std::string_view path) const { return *avatar.GetNode().Find(path); }
    engine::SpriteRenderer& Hat() const {
        return *Part(match::PlayerController::kHatPath).GetComponent<engine::SpriteRenderer>();
    }
    engine::SpriteRenderer& Body() const {
        return *Part(match::PlayerController::kSpritePath).GetComponent<engine::SpriteRenderer>();
    }
    const engine::Text& Label(std::string_view path) const {
        return *Part(path).GetComponent<engine::Text>();
    }

    // The base constructor has registered the prefab by the time this initialiser runs, so Spawn
    // can be called here. The avatar is number 3, stands at (2, 1) and is not the local player.
    match::PlayerController& avatar = Spawn(3, {2, 1}, false);
};

TEST_F(AvatarLookTest, SetDataShowsNameNumberColourAndHat) {
    // The arguments are name, colour 4, hat 2 and pet 7. The number label's "3" does not come from
    // this call but from the Number that Spawn set.
    avatar.SetData("Ana", 4, 2, 7);
    EXPECT_EQ(Label(match::PlayerController::kNameLabelPath).text, "Ana");
    EXPECT_EQ(Label(match::PlayerController::kNumberLabelPath).text, "3");
    EXPECT_EQ(Body().color, Palette::CharacterColors[4]);
    EXPECT_EQ(avatar.HatNumber, 2);
    EXPECT_EQ(avatar.GetPet(), nullptr) << "the pet index is not applied";
    EXPECT_EQ(Label(match::PlayerController::kNameLabelPath).color, Palette::AgentNameChatColor);
    avatar.SetAsVexor();
    EXPECT_EQ(Label(match::PlayerController::kNameLabelPath).color, Palette::VexorNameChatColor);
}

TEST_F(AvatarLookTest, SetHatPlacesTheHatFromTheTableAndSkipsTheCurrentOne) {
    avatar.SetHat(3);
    const match::HatTable::Look look = match::HatTable::Of(3);
    ASSERT_GT(look.scale, 0) << "the shipped table places hat 3";
    engine::Node& hat = Hat().GetNode();
    EXPECT_TRUE(hat.ActiveSelf());
    EXPECT_EQ(Hat().sprite, "hat3") << "the sprite every screen shows for hat 3";
    EXPECT_EQ(hat.LocalPosition(), (Vec3{look.position.x, look.position.y, 0}));
    EXPECT_EQ(hat.LocalScale(), (Vec3{look.scale, look.scale, 0}));
    EXPECT_EQ(Part(match::PlayerController::kLabelsPath).LocalPosition(), (Vec3{0, 1, 0}))
        << "the name moves up above the hat";

    // Moving the hat by hand makes a second placement visible: had SetHat(3) run in full again,
    // the position would be back at the table's value.
    hat.SetLocalPosition({9, 9, 9});
    avatar.SetHat(3);
    EXPECT_EQ(hat.LocalPosition(), (Vec3{9, 9, 9})) << "the hat worn already: nothing";

    avatar.SetHat(0);
    EXPECT_FALSE(hat.ActiveSelf());
    EXPECT_EQ(avatar.HatNumber, 0);
    EXPECT_EQ(match::HatTable::Of(0).scale, 0);
    EXPECT_EQ(match::HatTable::Of(1000).scale, 0) << "no placement: invisible";
}

TEST_F(AvatarLookTest, AnInstalledHatTableIsTheOneAvatarsRead) {
    flatbuffers::FlatBufferBuilder builder(256);
    // Makes a list with a single hat at x 0.25 and scale 2. Only the world list gets y 0.75, so
    // the position read back tells which of the five lists avatars use. The lists must be finished
    // before the config table is begun, since FlatBuffers does not allow nested building.
    const auto list = [&](float y) {
        return builder.CreateVector(std::vector<flatbuffers::Offset<Vexor::Config::Hat>>{
            Vexor::Config::CreateHat(builder, 0.25f, y, 2)});
    };
    const auto ui = list(1), world = list(0.75f), chat = list(1), ejection = list(1),
               screen = list(1);
    builder.Finish(Vexor::Config::CreateHatConfig(builder, ui, world, chat, ejection, screen));
    auto catalog = content::HatCatalog::FromBytes(
        {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()}, "test");
    ASSERT_TRUE(catalog.ok()) << catalog.error().ToString();
    match::HatTable::Install(std::make_shared<const content::HatCatalog>(catalog.value()));
    // Hat numbers start at 1, so 1 is the list's single entry and 2 lies past its end, which gives
    // scale 0.
    const match::HatTable::Look one = match::HatTable::Of(1);
    const match::HatTable::Look two = match::HatTable::Of(2);
    // The installed table is shared by the whole process. Both looks are copied out first, then
    // the shipped table is restored so that later tests do not read this one.
    match::HatTable::Install(nullptr);

    EXPECT_EQ(one.position, (Vec2{0.25f, 0.75f}));
    EXPECT_EQ(one.scale, 2);
    EXPECT_EQ(two.scale, 0) << "one hat in that table";
    EXPECT_GT(match::HatTable::Of(2).scale, 0) << "back to the shipped table";
}

TEST_F(AvatarLookTest, AHatFadesOutInAVentAndBackWhenLeavingIt) {
    avatar.SetHat(1);
    engine::Node& vent = *app.GetEngine().CreateNode("Vent4");
    vent.SetWorldPosition({6, -2, 0});
    avatar.EnterVent(vent);
    EXPECT_TRUE(avatar.IsVenting());
    EXPECT_EQ(avatar.GetCurrentVent(), &vent);
    EXPECT_FALSE(Part(match::PlayerController::kNameLabelPath).ActiveSelf());
    EXPECT_FALSE(Part(match::PlayerController::kNumberHolderPath).ActiveSelf());
    app.Run(0.5);
    // The fade out is linear over one second: half way at 0.5 s, and over by 1.1 s, when the node
    // is switched off.
    EXPECT_NEAR(Hat().Alpha(), 0.5f, 0.05f);
    EXPECT_TRUE(Hat().GetNode().ActiveSelf());
    app.Run(0.6);
    EXPECT_FALSE(Hat().GetNode().ActiveSelf()) << "hidden once faded";
    EXPECT_FALSE(Body().Enabled()) << "the vent animation hid the body";

    avatar.ExitVent(vent);
    EXPECT_FALSE(avatar.IsVenting());
    EXPECT_EQ(avatar.GetCurrentVent(), nullptr);
    // The avatar was spawned at (2, 1), so standing at the vent's position shows that the visit
    // moved it.
    EXPECT_EQ(At(avatar), (Vec2{6, -2}));
    EXPECT_TRUE(Part(match::PlayerController::kNameLabelPath).ActiveSelf());
    EXPECT_TRUE(Hat().GetNode().ActiveSelf());
    app.Run(0.5);
    // At half of the one second fade the cubic gives 0.5 * 0.5 * 0.5 = 0.125, where a linear fade
    // would give 0.5.
    EXPECT_NEAR(Hat().Alpha(), 0.125f, 0.05f) << "a cubic ease-in: slow at first";
    EXPECT_TRUE(Body().Enabled());
    app.Run(0.6);
    // 1.1 s after leaving, the fade has ended and the alpha must be exactly 1.
    EXPECT_EQ(Hat().Alpha(), 1);
}

TEST_F(AvatarLookTest, AShortVisitToAVentLeavesTheHatOn) {
    avatar.SetHat(1);
    engine::Node& vent = *app.GetEngine().CreateNode("Vent1");
    avatar.EnterVent(vent);
    // Leaves while the one second fade out is still under way. The long run afterwards outlasts
    // both fades, so an old fade out that was left running would show by hiding the hat at its
    // end.
    app.Run(0.3);
    avatar.ExitVent(vent);
    app.Run(1.5);
    EXPECT_TRUE(Hat().GetNode().ActiveSelf());
    EXPECT_EQ(Hat().Alpha(), 1);
}

TEST_F(AvatarLookTest, NavigatingGlidesToTheNextVentInHalfASecond) {
    engine::Node& from = *app.GetEngine().CreateNode("Vent1");
    engine::Node& to = *app.GetEngine().CreateNode("Vent2");
    from.SetWorldPosition({2, 1, 0});
    to.SetWorldPosition({6, 1, 0});
    avatar.EnterVent(from);
    avatar.NavigateToVent(to);
    // The current vent changes at once, before the glide has moved the avatar.
    EXPECT_EQ(avatar.GetCurrentVent(), &to);
    app.Run(0.25);
    // The path runs from x = 2 to x = 6, so its middle is 4; the tolerance allows for whole frames
    // not landing exactly on 0.25 s.
    EXPECT_NEAR(At(avatar).x, 4, 0.3f) << "half way at half time (quadratic in and out)";
    app.Run(0.3);
    // After 0.55 s the glide is over, and the end position must be hit exactly.
    EXPECT_EQ(At(avatar), (Vec2{6, 1}));
}

TEST_F(AvatarLookTest, AGhostDrawsAboveTheLivingOnItsOwnLayer) {
    avatar.SetHat(2);
    avatar.ConvertToGhost();
    EXPECT_EQ(avatar.GetNode().Layer(), app.GetEngine().NameToLayer("Ghosts"));
    EXPECT_FALSE(Hat().GetNode().ActiveSelf());
    EXPECT_EQ(Body().Alpha(), match::PlayerController::kGhostAlpha);
    EXPECT_EQ(Body().sprite, match::PlayerController::kGhostSprite);
    EXPECT_EQ(avatar.GetComponent<engine::Animator>()->CurrentState().name, "Death");
    for (auto* sorter : Part(match::PlayerController::kSpritePath)
                            .GetComponentsInChildren<presentation::ZOrderSorter>(true)) {
        // Every sorter under the sprite has to be raised; one left at a lower base would draw its
        // part behind the rest of the ghost.
        EXPECT_EQ(sorter->m_BaseSortingOrder, 10000) << sorter->GetNode().Name();
    }
    const auto* labels =
        Part(match::PlayerController::kLabelsPath).GetComponent<presentation::ZOrderSorterUI>();
    // The labels' base is 1000 above the body's. At 100 orders per unit that is ten units of
    // height, so labels a little above the body still draw in front of it.
    EXPECT_EQ(labels->m_BaseSortingOrder, 11000);

    // ConvertToGhost sets the base orders; the sorting orders checked below are worked out from
    // them in a step.
    app.Step();
    EXPECT_EQ(Body().sortingOrder, 9900) << "at y = 1: 10000 - 100";
    EXPECT_GT(
        Part(match::PlayerController::kLabelsPath).GetComponent<engine::Canvas>()->sortingOrder,
        Body().sortingOrder);
}

TEST_F(AvatarLookTest, ClearanceDataShowsAnotherIdentityAndKeepsTheOwn) {
    avatar.SetData("Ana", 4, 0, 0);
    struct Case {
        std::string name;
        int color;
        int number;
        std::string numberText;
        bool numberShown;
    };
    // Number 0 stands for no number: the text is emptied and its holder hidden. The second case
    // must show the holder again after the first one hid it.
    const std::vector<Case> cases{{"?????", 11, 0, "", false}, {"Bo", 2, 7, "7", true}};
    for (const Case& c : cases) {
        avatar.SetClearanceData(c.name, c.color, c.number);
        EXPECT_EQ(Label(match::PlayerController::kNameLabelPath).text, c.name);
        EXPECT_EQ(Body().color, Palette::CharacterColors[static_cast<std::size_t>(c.color)]);
        EXPECT_EQ(Label(match::PlayerController::kNumberLabelPath).text, c.numberText);
        EXPECT_EQ(Part(match::PlayerController::kNumberHolderPath).ActiveSelf(), c.numberShown);
        // The clearance data changes what is displayed, while the getters keep answering with what
        // SetData stored.
        EXPECT_EQ(avatar.GetName(), "Ana");
        EXPECT_EQ(avatar.GetColorIndex(), 4);
    }
}

TEST_F(AvatarLookTest, AColourOutsideThePaletteChangesNothing) {
    avatar.SetColor(5);
    // Tries one below the range, the first index past the twelve colours, and a far larger value.
    // The last good colour must survive in both the index and the sprite.
    for (int bad : {-1, 12, 255}) {
        avatar.SetColor(bad);
        EXPECT_EQ(avatar.GetColorIndex(), 5) << bad;
        EXPECT_EQ(Body().color, Palette::CharacterColors[5]) << bad;
    }
}

TEST_F(AvatarLookTest, ADeadBodyTakesThePlayersColour) {
    avatar.SetColor(8);
    engine::Node& body = *app.GetEngine().CreateNode("DeadBody3");
    // The body is a bare node with a child named "Sprite"; the colour has to arrive on that
    // child's renderer.
    auto* sprite = body.CreateChild("Sprite")->AddComponent<engine::SpriteRenderer>();
    avatar.SetDeadBodyToPlayerColor(body);
    EXPECT_EQ(sprite->color, Palette::CharacterColors[8]);
}

}  // namespace
}  // namespace vexor
