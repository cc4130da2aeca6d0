/*
 * Plays a panel that shows a three-colour code and then takes it back one column at a time. Keys
 * are ignored while the code is showing, so a test first runs the clock through the show and then
 * presses keys by id or by focus. A wrong colour ends the input and the panel closes itself, while
 * a complete code is reported and the panel stays up until the manager closes it. Each new show
 * makes a new code, so the expected keys are read from the panel.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "TaskScene.h"
#include "engine/ui/Button.h"
#include "tasks/InputCodeTask.h"

namespace vexor::tasks::testing {
namespace {

using Colour = InputCodeTask::ButtonColor;
using State = InputCodeTask::State;

// Keys are numbered row by row, a row for each colour: with three to a row, colour 2 in column 1
// is key 2 * 3 + 1 = 7.
int KeyId(int column, Colour colour) {
    return static_cast<int>(colour) * InputCodeTask::COUNT + column;
}

// The next colour, wrapping at the end, so the result is a valid colour that differs from the one
// given.
Colour Other(Colour colour) {
    return static_cast<Colour>((static_cast<int>(colour) + 1) % InputCodeTask::COUNT);
}

// The code panel on object 11, shown through the task manager.
class InputCodePanel : public ::testing::Test {
  protected:
    InputCodePanel() : scene({{"Enter the code", "", 11, {{}}, "Tasks/InputCodeTask"}}) {}

    void SetUp() override {
        scene.Assign({{1}, {0}, 4, {}});
        scene.Use(11);
        code = dynamic_cast<InputCodeTask*>(scene.manager->GetGameTask(11));
        ASSERT_NE(code, nullptr);
    }

    // 0.5 s, then three colours of 0.65 s each.
    void WatchTheCode() {
        // The third colour starts at 0.5 + 2 * 0.65 = 1.8 seconds and ends at 2.45, so 2.3 falls
        // within it and the further 0.3 passes its end.
        scene.app.Run(2.3);
        EXPECT_EQ(code->CurrentState(), State::ScreenPlay);
        EXPECT_EQ(code->Shown(), 2);
        scene.app.Run(0.3);
        ASSERT_EQ(code->CurrentState(), State::Input);
        EXPECT_EQ(code->CurrentColumn(), 0);
    }

    bool Reported() const { return !scene.sink.TaskIds(GameUDPEndpoints::TaskEnd).empty(); }

    TaskScene scene;
    InputCodeTask* code = nullptr;
};

TEST_F(InputCodePanel, TheRightCodeReportsAndAWrongColourClosesThePanel) {
    struct Case {
        const char* name;
        int rightBeforeWrong;  // 3: the whole code right
        bool solved;
    };
    const std::vector<Case> cases = {
        {"wrong in column 0 fails at once", 0, false},
        {"wrong in column 2", 2, false},
        {"all three right", 3, true},  // last: a reported task is not used again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets earlier messages, so Reported speaks for this case alone.
        scene.sink.sent.clear();
        // The first case finds the panel open from SetUp; after a wrong colour it has closed
        // itself and must be used again.
        if (!code->IsShown())
            scene.Use(11);
        code->OnButtonPressed(KeyId(0, code->Code()[0]));  // still showing: ignored
        WatchTheCode();
        EXPECT_EQ(code->CurrentColumn(), 0);
        for (int col = 0; col < 3; ++col) {
            const Colour right = code->Code()[static_cast<std::size_t>(col)];
            // A key of another column does nothing.
            code->OnButtonPressed(KeyId((col + 1) % 3, right));
            EXPECT_EQ(code->CurrentColumn(), col);
            // With 3 this is never true, since `col` stops at 2, and the whole code is entered
            // correctly.
            const bool wrong = col == c.rightBeforeWrong;
            code->OnButtonPressed(KeyId(col, wrong ? Other(right) : right));
            // A pressed key is disabled whether its colour was right or wrong.
            EXPECT_FALSE(code->Key(KeyId(col, wrong ? Other(right) : right))
                             ->GetComponent<engine::Button>()
                             ->interactable);
            if (wrong) {
                // Column -1 means that no column takes input.
                EXPECT_EQ(code->CurrentColumn(), -1);
                break;
            }
        }
        EXPECT_EQ(code->IsComplete(), c.solved);
        scene.app.Run(0.5 + 0.7 + 0.1);  // the delay and the result
        EXPECT_EQ(Reported(), c.solved);
        EXPECT_EQ(code->IsShown(), c.solved);
        if (c.solved)
            scene.manager->CloseCurrentTask(11);
        scene.app.Run(1.2);
        EXPECT_FALSE(code->GetNode().ActiveSelf());
    }
}

TEST_F(InputCodePanel, KeysEnterTheCode) {
    WatchTheCode();
    for (int col = 0; col < 3; ++col) {
        const int row = static_cast<int>(code->Code()[static_cast<std::size_t>(col)]);
        // Overshoots to the top left corner from wherever the focus was, so the next move lands on
        // exactly this column and row.
        code->MoveFocus(-3, -3);
        code->MoveFocus(col, row);
        EXPECT_EQ(code->Focused(), KeyId(col, code->Code()[static_cast<std::size_t>(col)]));
        code->PressFocused();
    }
    EXPECT_TRUE(code->IsComplete());
    code->MoveFocus(5, 5);  // stays on the pad
    EXPECT_EQ(code->Focused(), 8);
}

TEST_F(InputCodePanel, EveryShowBuildsANewCode) {
    WatchTheCode();
    // Leaves a half-entered code with one disabled key, which the next show has to clear.
    code->OnButtonPressed(KeyId(0, code->Code()[0]));
    std::set<std::vector<int>> codes;
    bool repeated = false;  // a colour twice in one code
    for (int i = 0; i < 12; ++i) {
        scene.manager->CloseCurrentTask(11);
        scene.app.Run(1.2);
        scene.Use(11);
        EXPECT_EQ(code->CurrentState(), State::ScreenPlay);
        EXPECT_EQ(code->Shown(), 0);
        EXPECT_EQ(code->CurrentColumn(), -1);
        EXPECT_FALSE(code->IsComplete());
        for (int id = 0; id < 9; ++id)
            EXPECT_TRUE(code->Key(id)->GetComponent<engine::Button>()->interactable);
        const auto& c = code->Code();
        codes.insert({static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2])});
        repeated = repeated || c[0] == c[1] || c[1] == c[2] || c[0] == c[2];
    }
    // Chance picks the codes, so the checks are loose: more than three different ones in twelve
    // shows, and at least one using a colour twice, which a mere shuffle of the colours could
    // never give.
    EXPECT_GT(codes.size(), 3u);
    EXPECT_TRUE(repeated);
}

}  // namespace
}  // namespace vexor::tasks::testing
