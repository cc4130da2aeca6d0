/*
 * Plays the rhythm panel by waiting for a note to enter the hit zone and pressing its shape or the
 * other one. Notes move left at 300 units a second, each with a state that leaves Arriving once it
 * is hit or missed. A hit lowers the remaining count, and the last one freezes the track and sends
 * the report. A miss spends the note but not the hits already made. Reopening the panel builds new
 * notes and restores the full count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TaskScene.h"
#include "engine/scene/Node.h"
#include "tasks/RhythmTask.h"

namespace vexor::tasks::testing {
namespace {

using NoteState = RhythmTask::NoteState;

// The rhythm panel on object 11, shown through the task manager.
class RhythmPanel : public ::testing::Test {
  protected:
    RhythmPanel() : scene({{"Keep the rhythm", "", 11, {{}}, "Tasks/RhythmTask"}}) {}

    void SetUp() override {
        scene.Assign({{1}, {0}, 4, {}});
        scene.Use(11);
        rhythm = dynamic_cast<RhythmTask*>(scene.manager->GetGameTask(11));
        ASSERT_NE(rhythm, nullptr);
    }

    // Reads through the note's node, so it must not be called while the panel is closed and Note()
    // returns null.
    float X(int i) const { return rhythm->Note(i)->AnchoredPosition().x; }

    // Frames until some note is inside the hit zone; its index.
    int NoteInZone() {
        for (int frame = 0; frame < 600; ++frame) {
            for (int i = 0; i < RhythmTask::NoteCount(); ++i) {
                // The null check comes first because X() would dereference a missing note. The
                // Arriving check skips a note that was already pressed or missed but is still
                // inside the zone.
                if (rhythm->Note(i) && X(i) < -870 && X(i) > -950 &&
                    rhythm->StateOf(i) == NoteState::Arriving)
                    return i;
            }
            scene.app.Step();
        }
        ADD_FAILURE() << "no note reached the hit zone";
        // Gives the caller a usable index after the failure is recorded, so the test goes on and
        // fails instead of waiting for ever.
        return 0;
    }

    // The shape is read from the start of the node's name; whatever is not a diamond counts as a
    // star.
    std::string_view Shape(int i) const {
        return rhythm->Note(i)->Name().starts_with(RhythmTask::kDiamond) ? RhythmTask::kDiamond
                                                                         : RhythmTask::kStar;
    }
    std::string_view OtherShape(int i) const {
        return Shape(i) == RhythmTask::kDiamond ? RhythmTask::kStar : RhythmTask::kDiamond;
    }

    bool Reported() const { return !scene.sink.TaskIds(GameUDPEndpoints::TaskEnd).empty(); }

    TaskScene scene;
    RhythmTask* rhythm = nullptr;
};

TEST_F(RhythmPanel, SixHitsStopTheNotesAndReport) {
    for (int hit = 0; hit < RhythmTask::kHits; ++hit) {
        EXPECT_FALSE(Reported());
        const int i = NoteInZone();
        // Pressing the shape this note carries is what counts as a hit; the count goes 5, 4, 3, 2,
        // 1, 0 over the loop.
        rhythm->OnNotePressed(Shape(i));
        EXPECT_EQ(rhythm->StateOf(i), NoteState::Pressed);
        EXPECT_EQ(rhythm->Remaining(), RhythmTask::kHits - hit - 1);
    }
    EXPECT_TRUE(rhythm->IsComplete());
    EXPECT_EQ(rhythm->Speed(), 0);
    EXPECT_TRUE(Reported());
    // Positions are compared exactly a second later, so even a slow drift would fail.
    std::vector<float> stopped;
    for (int i = 0; i < RhythmTask::NoteCount(); ++i)
        stopped.push_back(X(i));
    scene.app.Run(1);
    for (int i = 0; i < RhythmTask::NoteCount(); ++i)
        EXPECT_EQ(X(i), stopped[static_cast<std::size_t>(i)]);
}

TEST_F(RhythmPanel, MissesCostOnlyTheNote) {
    enum class Press { None, Right, Wrong };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        NoteState state;
        int remaining;
    };
    // The second and third rows hold the rule that a note is judged once: after the wrong press
    // the right one comes too late, and a second right press earns nothing.
    const std::vector<Case> cases = {
        {"wrong shape", {Press::Wrong}, NoteState::Unpressed, 6},
        {"wrong, then right on the same note",
         {Press::Wrong, Press::Right},
         NoteState::Unpressed,
         6},
        {"right twice counts once", {Press::Right, Press::Right}, NoteState::Pressed, 5},
        {"let through", {}, NoteState::Unpressed, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes and reopens so that a case does not inherit the count or spent notes of the one
        // before; 1.2 s lets the closing finish.
        scene.manager->CloseCurrentTask(11);
        scene.app.Run(1.2);
        scene.Use(11);
        // Nothing in the zone yet: a press does nothing.
        rhythm->OnNotePressed(RhythmTask::kDiamond);
        // Both shapes are pressed, so whichever the first note has, a press outside the zone is
        // shown to leave it Arriving.
        rhythm->OnNotePressed(RhythmTask::kStar);
        for (int i = 0; i < RhythmTask::NoteCount(); ++i)
            EXPECT_EQ(rhythm->StateOf(i), NoteState::Arriving);
        const int i = NoteInZone();
        for (const Press press : c.presses)
            rhythm->OnNotePressed(press == Press::Right ? Shape(i) : OtherShape(i));
        if (c.presses.empty()) {
            EXPECT_EQ(rhythm->StateOf(i), NoteState::Arriving);
            // In 0.4 s a note moves 120 units, so even one that has just entered at -870 ends near
            // -990, past the -960 checked next.
            scene.app.Run(0.4);
            EXPECT_LT(X(i), -960);
        }
        EXPECT_EQ(rhythm->StateOf(i), c.state);
        EXPECT_EQ(rhythm->Remaining(), c.remaining);
        EXPECT_FALSE(Reported());
    }
}

TEST_F(RhythmPanel, NotesAreRecycledBehindTheLastOne) {
    const engine::Node* first = rhythm->Note(0);
    scene.app.Run(1800.0 / 300 + 0.1);  // note 0 passes the end of the track
    // The index stays the same while the node behind it is replaced, so a node pointer must not be
    // kept across a recycle.
    EXPECT_NE(rhythm->Note(0), first);
    float last = -1e9f;
    for (int i = 1; i < RhythmTask::NoteCount(); ++i)
        last = std::max(last, X(i));
    // Respawned 400 behind the last note, or behind x 0 when all are past it;
    // both have moved 0.1 s since.
    EXPECT_NEAR(X(0), std::max(last + 30, 0.0f) + 400 - 30, 6);
    EXPECT_EQ(rhythm->StateOf(0), NoteState::Arriving);
}

TEST_F(RhythmPanel, EveryShowStartsAFreshRun) {
    const int i = NoteInZone();
    rhythm->OnNotePressed(Shape(i));
    EXPECT_EQ(rhythm->Remaining(), 5);
    scene.manager->CloseCurrentTask(11);
    // The notes go when the node is deactivated at the end of the closing, so the run must come
    // before the null checks.
    scene.app.Run(1.2);
    EXPECT_FALSE(rhythm->GetNode().ActiveSelf());
    for (int n = 0; n < RhythmTask::NoteCount(); ++n)
        EXPECT_EQ(rhythm->Note(n), nullptr);  // destroyed with the panel's deactivation
    scene.Use(11);
    EXPECT_EQ(rhythm->Remaining(), RhythmTask::kHits);
    EXPECT_EQ(rhythm->Speed(), RhythmTask::kSpeed);
    for (int n = 0; n < RhythmTask::NoteCount(); ++n) {
        // Notes start 400 apart with note 0 at x 0, whatever was hit in the last show.
        EXPECT_EQ(X(n), 400.0f * static_cast<float>(n));
        EXPECT_EQ(rhythm->StateOf(n), NoteState::Arriving);
    }
}

}  // namespace
}  // namespace vexor::tasks::testing
