// A pet trailing its player eight positions behind.

#include <gtest/gtest.h>

#include "AvatarFixture.h"
#include "match/PetController.h"

namespace vexor {
namespace {

class PetTest : public testing::AvatarTest {
  protected:
    // The owner is already spawned by its member initializer when this body runs. The pet may come
    // back null, so each test asserts it before use.
    PetTest() {
        owner.SetPet(2);
        pet = owner.GetPet();
    }
    // The owner stands at `x` for one fixed step.
    void StandAt(float x) {
        // The position is set before the update, so that this step's update sees the new place.
        owner.GetNode().SetWorldPosition({x, 0, 0});
        owner.PerformUpdate();
    }

    match::PlayerController& owner = Spawn(2, {0, 0}, false);
    match::PetController* pet = nullptr;
};

TEST_F(PetTest, SetPetAttachesTheLookAtThePlayer) {
    ASSERT_NE(pet, nullptr);
    engine::Node& node = pet->GetNode();
    EXPECT_TRUE(node.ActiveInHierarchy());
    // The pet is a sibling of the player, not its child; as a child it would move along with the
    // player instead of trailing.
    EXPECT_EQ(node.Parent(), owner.GetNode().Parent());
    ASSERT_EQ(node.ChildCount(), 1u);
    EXPECT_EQ(node.Child(0)->Name(), "2") << "the look of pet 2";
    owner.SetPet(2);
    EXPECT_EQ(owner.GetPet(), pet) << "the same pet again changes nothing";
    owner.SetPet(0);
    EXPECT_EQ(owner.GetPet(), nullptr);
    owner.SetPet(999);
    EXPECT_EQ(owner.GetPet(), nullptr) << "a pet without a look is not attached";
}

// The first eight positions only fill the queue. Step 9 puts out position 1 and leaves 2 to 9
// queued; step 12 puts out 4 and leaves 5 to 12.
TEST_F(PetTest, ThePetFollowsEightPositionsBehindAndRestsAfterTwentyStillSteps) {
    ASSERT_NE(pet, nullptr);
    for (int step = 1; step <= 8; ++step) {
        StandAt(static_cast<float>(step));
        EXPECT_EQ(pet->LastPositionOutput(), (Vec3{})) << "still laying the trail at " << step;
    }
    for (int step = 9; step <= 12; ++step) {
        StandAt(static_cast<float>(step));
        EXPECT_EQ(pet->LastPositionOutput(), (Vec3{static_cast<float>(step - 8), 0, 0}));
        EXPECT_EQ(pet->QueuedPositions(), 8u);
    }

    // The player stops; after twenty still steps the pet sits down.
    for (int step = 1; step < 20; ++step) {
        StandAt(12);
        EXPECT_FALSE(pet->IsIdle()) << step;
    }
    StandAt(12);
    EXPECT_TRUE(pet->IsIdle());
    EXPECT_EQ(pet->LastPositionOutput(), (Vec3{4, 0, 0}));

    // Eight new positions beyond the eight queued are not enough.
    for (int step = 13; step <= 20; ++step)
        StandAt(static_cast<float>(step));
    // Still steps queued nothing, so 13 to 20 bring the queue from 8 to 16. Position 21 is the
    // seventeenth, and only then does the oldest, 5, come out.
    EXPECT_EQ(pet->LastPositionOutput(), (Vec3{4, 0, 0}));
    StandAt(21);
    EXPECT_EQ(pet->LastPositionOutput(), (Vec3{5, 0, 0})) << "the ninth sets it off again";
    EXPECT_FALSE(pet->IsIdle());
}

TEST_F(PetTest, APetOfADeadPlayerStaysWhereItWas) {
    ASSERT_NE(pet, nullptr);
    for (int step = 1; step <= 12; ++step)
        StandAt(static_cast<float>(step));
    // The node glides towards its output over time, so it needs a moment to arrive before its
    // place is noted.
    app.Run(0.2);
    const Vec3 at = pet->GetNode().WorldPosition();
    EXPECT_EQ(at, (Vec3{4, 0, 0})) << "the glide ended on its position";
    owner.SetDead(true);
    owner.ConvertToGhost();
    // These 18 steps are twice the nine that set a resting pet off, so standing still here is not
    // just the usual lag.
    for (int step = 13; step <= 30; ++step)
        StandAt(static_cast<float>(step));
    app.Run(0.2);
    EXPECT_EQ(pet->GetNode().WorldPosition(), at);
    EXPECT_TRUE(pet->GetComponent<engine::Animator>()->GetBool("dead"));
}

}  // namespace
}  // namespace vexor
