/*
 * Checks a pipe puzzle in two layers. The PipeGrid tests need no scene: they compare the shape and
 * angle conversions with tables, and build thousands of seeded layouts to check that each is a
 * legal path from source to drain. The PipesPanel tests then play the task in a scene, turning
 * pipes by clicks until the shown shapes equal the answer and opening the source to let the water
 * run. Since a layout differs from show to show, they take cells and answers from the panel
 * itself. A turn takes time, so the clock has to run between clicks on the same pipe.
 */
#include <gtest/gtest.h>

#include <set>

#include "TaskScene.h"
#include "engine/anim/Animator.h"
#include "tasks/FixThePipesTask.h"
#include "tasks/PipeGrid.h"

namespace vexor::tasks::testing {
namespace {

using O = PipeOrientation;
using M = PipeMove;

TEST(PipeGridTest, Conversions) {
    // Each row holds the move into a cell, the move out of it and the shape that joins them. A
    // move down comes in through the top, so down then right needs TopRight; turning straight back
    // has no shape and gives Empty.
    const std::vector<std::tuple<M, M, O>> moves = {
        {M::D, M::R, O::TopRight}, {M::U, M::R, O::BottomRight}, {M::R, M::D, O::BottomLeft},
        {M::R, M::U, O::TopLeft},  {M::R, M::R, O::Horizontal},  {M::D, M::D, O::Vertical},
        {M::U, M::U, O::Vertical}, {M::D, M::U, O::Empty},       {M::U, M::D, O::Empty}};
    for (const auto& [p, n, o] : moves)
        EXPECT_EQ(PipeGrid::FromMoves(p, n), o);
    // The first shape only tells straight from corner; the angle picks the result. A straight pipe
    // is vertical at 0 and 180, and a corner goes from TopRight at 0 through TopLeft and
    // BottomLeft to BottomRight at 270.
    const std::vector<std::tuple<O, int, O>> rotations = {{O::Vertical, 0, O::Vertical},
                                                          {O::Horizontal, 180, O::Vertical},
                                                          {O::Vertical, 90, O::Horizontal},
                                                          {O::Horizontal, 270, O::Horizontal},
                                                          {O::TopLeft, 0, O::TopRight},
                                                          {O::TopRight, 90, O::TopLeft},
                                                          {O::BottomRight, 180, O::BottomLeft},
                                                          {O::TopRight, 270, O::BottomRight},
                                                          {O::Empty, 90, O::Empty}};
    for (const auto& [k, a, o] : rotations)
        EXPECT_EQ(PipeGrid::FromRotation(k, a), o);
    // Angles go to the nearest quarter turn and wrap into 0 to 270. Halfway values go to the even
    // multiple of 90: 45 is half a quarter and gives 0, while 135 and 225 both give 180.
    const std::vector<std::pair<float, int>> snaps = {{0, 0},      {44, 0},    {46, 90},
                                                      {45, 0},     {135, 180}, {225, 180},
                                                      {359.9f, 0}, {-90, 270}, {450, 90}};
    for (const auto& [in, out] : snaps)
        EXPECT_EQ(PipeGrid::Snap(in), out) << in;
    EXPECT_EQ(PipeGrid::FillAnimation(O::BottomLeft), "BottomFill");
    EXPECT_EQ(PipeGrid::FillAnimation(O::BottomRight), "BottomFill");
    EXPECT_EQ(PipeGrid::FillAnimation(O::Empty), "Fill");
    EXPECT_EQ(PipeGrid::FillAnimation(O::TopLeft), "Fill");
}

// The water can always run: from the source in column 0 each step moves to
// a neighbour, no cell twice, never left, and the drain lies in column 4.
// Each pipe's answer joins the cell before it to the cell after it.
TEST(PipeGridTest, EveryLayoutIsAConnectedPathToTheRightColumn) {
    std::set<std::pair<int, M>> starts;
    std::set<int> lengths;
    // The seed fixes the layout and is printed with most failures, so a bad layout can be built
    // again from it.
    for (std::uint32_t seed = 0; seed < 5000; ++seed) {
        std::mt19937 random(seed);
        const PipeGrid::Layout layout = PipeGrid::Build(random);
        const auto& path = layout.path;
        // Source, one pipe and drain are the least a path can have; the indexing of `path[1]` and
        // the subtraction of 2 below rely on it.
        ASSERT_GE(path.size(), 3u) << seed;
        EXPECT_EQ(path.front().col, 0);
        EXPECT_GE(path.front().row, 1);
        EXPECT_LE(path.front().row, 3);
        EXPECT_EQ(path.back().col, 4) << seed;
        EXPECT_EQ(path[1], PipeGrid::Moved(path[0], layout.firstMove));
        std::set<Cell> seen;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const Cell c = path[i];
            // Stops the test before a cell off the grid could be used as an index into `answer`.
            ASSERT_TRUE(c.col >= 0 && c.col < 5 && c.row >= 0 && c.row < 5) << seed;
            EXPECT_TRUE(seen.insert(c).second) << seed;
            if (i > 0) {
                const int dc = c.col - path[i - 1].col;
                const int dr = c.row - path[i - 1].row;
                // One step right, or one step up or down within the column; a step left would give
                // `dc` -1 and fail.
                EXPECT_TRUE((dc == 1 && dr == 0) || (dc == 0 && std::abs(dr) == 1)) << seed;
            }
            const O answer =
                layout.answer[static_cast<std::size_t>(c.col)][static_cast<std::size_t>(c.row)];
            // The source and the drain are no pipes, so exactly these two path cells must have an
            // Empty answer.
            const bool end = i == 0 || i + 1 == path.size();
            EXPECT_EQ(answer == O::Empty, end) << seed;
            if (!end) {
                const auto open = PipeGrid::Openings(answer);
                for (const Cell n : {path[i - 1], path[i + 1]}) {
                    const int dc = n.col - c.col;
                    const int dr = n.row - c.row;
                    // Openings are ordered top, right, bottom, left. A neighbour one row up has
                    // `dr` -1 and picks 0, one to the right picks 1, one below picks 2, and what
                    // remains is the left, 3.
                    EXPECT_TRUE(open[dr < 0 ? 0 : dc > 0 ? 1 : dr > 0 ? 2 : 3]) << seed;
                }
            }
        }
        // At most six pipes; fewer only when a corner of column 4 ended it.
        const std::size_t pipes = path.size() - 2;
        EXPECT_LE(pipes, 6u);
        if (pipes < 6u) {
            // A path cut short must end in the top or bottom row, where no further step up or down
            // was left.
            EXPECT_TRUE(path.back().row == 0 || path.back().row == 4) << seed;
        }
        starts.insert({path.front().row, layout.firstMove});
        lengths.insert(static_cast<int>(pipes));
    }
    EXPECT_EQ(starts.size(), 9u);  // every start row with every first move
    EXPECT_GT(lengths.size(), 1u);
}

// Turns each pipe until it matches, counting the clicks, then opens the
// source and lets the water run.
class PipesPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        scene.Assign({{1}, {0}, 4, {}});
        scene.Use(11);
        pipes = dynamic_cast<FixThePipesTask*>(scene.manager->GetGameTask(11));
        ASSERT_NE(pipes, nullptr);
    }

    // Compares the shape shown now with the answer, not angles, so a straight pipe matches at
    // either of its two equal angles.
    bool Matches(Cell c) const {
        const auto col = static_cast<std::size_t>(c.col);
        const auto row = static_cast<std::size_t>(c.row);
        return pipes->Current()[col][row] == pipes->Answer()[col][row];
    }

    // Leaves the source closed, so a solved puzzle has not been reported yet. The loop skips the
    // first and last path cells, which are the source and the drain.
    void Solve() {
        const auto& path = pipes->Path();
        for (std::size_t i = 1; i + 1 < path.size(); ++i) {
            const Cell c = path[i];
            const O answer =
                pipes->Answer()[static_cast<std::size_t>(c.col)][static_cast<std::size_t>(c.row)];
            int clicks = 0;
            // Four quarter turns bring a pipe back to where it began, so the limit ends the loop
            // if the answer can't be reached.
            while (!Matches(c) && clicks < 4) {
                pipes->OnCellClicked(c.col, c.row);
                // A click on a pipe that is still turning is ignored, so each turn has to end
                // before the next click.
                scene.app.Run(0.25);  // the quarter turn
                ++clicks;
            }
            EXPECT_TRUE(Matches(c));
            // A straight pipe has two looks and is at most one turn away; a corner has four and is
            // at most three away.
            EXPECT_LE(clicks, PipeGrid::IsStraight(answer) ? 1 : 3);
        }
    }

    TaskScene scene;
    FixThePipesTask* pipes = nullptr;
};

TEST_F(PipesPanel, SolvingAndOpeningTheSourceReportsTheTask) {
    pipes->OnStartClicked();  // unsolved: nothing runs
    EXPECT_FALSE(pipes->Filling());
    Solve();
    EXPECT_TRUE(pipes->IsComplete());
    EXPECT_EQ(pipes->CellNode(pipes->Path().front())
                  ->GetComponent<engine::Animator>()
                  ->CurrentState()
                  .name,
              "Glow");
    // Solving alone sends nothing; the report waits for the source to be opened and the water to
    // arrive.
    EXPECT_TRUE(scene.sink.TaskIds(GameUDPEndpoints::TaskEnd).empty());
    pipes->OnStartClicked();
    EXPECT_TRUE(pipes->Filling());
    // Allows 0.3 seconds for each cell of the path, plus half a second to spare: a path of eight
    // cells gets 2.9 seconds.
    scene.app.Run(0.3 * static_cast<double>(pipes->Path().size()) + 0.5);
    EXPECT_FALSE(pipes->Filling());
    EXPECT_EQ(scene.sink.TaskIds(GameUDPEndpoints::TaskEnd), (std::vector<int>{0}));
}

TEST_F(PipesPanel, AClickOnATurningPipeDoesNotTurnItAgain) {
    const Cell c = pipes->Path()[1];
    // A copy, so it keeps the shapes from before the clicks.
    const auto before = pipes->Current();
    pipes->OnCellClicked(c.col, c.row);
    pipes->OnCellClicked(c.col, c.row);  // still turning
    scene.app.Run(0.3);
    const O kind = before[static_cast<std::size_t>(c.col)][static_cast<std::size_t>(c.row)];
    // For a straight pipe two angles fit and the later one wins, which does no harm, as both lead
    // to the same shape a quarter turn on.
    int degrees = 0;  // the angle `kind` shows, one quarter back from now
    for (int a : {0, 90, 180, 270})
        if (PipeGrid::FromRotation(kind, a) == kind)
            degrees = a;
    // One click takes 90 degrees off, written as adding 270 to stay positive. TopRight at 0
    // becomes BottomRight at 270; if the second click had counted too, it would be BottomLeft at
    // 180.
    EXPECT_EQ(pipes->Current()[static_cast<std::size_t>(c.col)][static_cast<std::size_t>(c.row)],
              PipeGrid::FromRotation(kind, (degrees + 270) % 360));
}

TEST_F(PipesPanel, TheHintGlowsTheFirstWrongPipeInFlowOrder) {
    Solve();
    const auto& path = pipes->Path();
    const Cell last = path[path.size() - 2];
    const Cell first = path[1];
    // The later pipe is spoiled first, so a hint that followed the order of the clicks would pick
    // the wrong one.
    pipes->OnCellClicked(last.col, last.row);
    scene.app.Run(0.3);
    pipes->OnCellClicked(first.col, first.row);
    scene.app.Run(0.3);
    EXPECT_FALSE(pipes->IsComplete());
    EXPECT_EQ(pipes->Glowing(), nullptr);
    // The hint comes only after a wait: nothing glows just after the turns, and the first wrong
    // pipe does 3.2 seconds later.
    scene.app.Run(3.2);
    EXPECT_EQ(pipes->Glowing(), pipes->CellNode(first));
}

TEST_F(PipesPanel, KeysMoveTheFocusOverThePipesAndPressTheFocusedOne) {
    const auto& path = pipes->Path();
    EXPECT_EQ(pipes->Focused(), path[1]);
    // Reaches column 0 from either column the first pipe can be in, since a move past the edge
    // stays on the grid; the row step then lands on the source.
    pipes->MoveFocus(-1, 0);
    pipes->MoveFocus(0, path[0].row - path[1].row);
    EXPECT_EQ(pipes->Focused(), path[0]);  // the source
    for (int i = 0; i < 6; ++i)
        pipes->MoveFocus(1, 0);  // stays on the grid
    EXPECT_EQ(pipes->Focused().col <= 4, true);
    const Cell pipe = path[1];
    // Walks back one cell at a time, first along the columns and then along the rows.
    while (pipes->Focused() != pipe) {
        const Cell f = pipes->Focused();
        pipes->MoveFocus(f.col < pipe.col ? 1 : (f.col > pipe.col ? -1 : 0),
                         f.col == pipe.col ? (f.row < pipe.row ? 1 : -1) : 0);
        // A move that changes nothing would repeat forever; FAIL returns from the test and so ends
        // the loop.
        if (pipes->Focused() == f) {
            FAIL() << "focus is stuck at " << f.col << "," << f.row;
        }
    }
    const auto before = pipes->Current();
    pipes->PressFocused();
    scene.app.Run(0.3);
    EXPECT_NE(pipes->Current(), before);
}

TEST_F(PipesPanel, ClosingAndReopeningBuildsANewPuzzle) {
    Solve();
    std::set<std::vector<Cell>> paths{pipes->Path()};
    for (int i = 0; i < 8; ++i) {
        scene.manager->CloseCurrentTask(11);
        scene.app.Run(1.2);
        // After 1.2 seconds the closing is over and the panel's node is inactive, so the next use
        // is a full new show.
        EXPECT_FALSE(pipes->GetNode().ActiveSelf());
        scene.Use(11);
        EXPECT_FALSE(pipes->IsComplete());
        paths.insert(pipes->Path());
    }
    // Chance may build the same path again, so among the nine puzzles only a second different path
    // is asked for.
    EXPECT_GT(paths.size(), 1u);
}

}  // namespace
}  // namespace vexor::tasks::testing
