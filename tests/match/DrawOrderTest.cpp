// Draw order from the height on the map.

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "presentation/SortingOrderByY.h"
#include "presentation/ZOrderSorter.h"
#include "presentation/ZOrderSorterUI.h"

namespace vexor {
namespace {

using presentation::SortingOrderByY;
using presentation::ZOrderSorter;
using presentation::ZOrderSorterUI;

// Puts sorters on bare sprites and canvases at chosen heights and reads the order they write after
// a step. Lower on the map means a higher order, so nearer things cover those behind them.
class DrawOrderTest : public ::testing::Test {
  protected:
    engine::SpriteRenderer& Sprite(float y) {
        engine::Node& node = *app.GetEngine().CreateNode("Prop");
        node.SetWorldPosition({0, y, 0});
        return *node.AddComponent<engine::SpriteRenderer>();
    }

    engine::TestApplication app;
};

// With the defaults the base is 5000 and the component removes itself after its first sort. The
// height 2.345 takes off 234.5, and the resulting 4765.5 is cut to 4765.
TEST_F(DrawOrderTest, ASorterWithTheDefaultsSortsOnceAndGoes) {
    engine::SpriteRenderer& sprite = Sprite(2.345f);
    sprite.GetNode().AddComponent<ZOrderSorter>();
    app.Step();
    EXPECT_EQ(sprite.sortingOrder, 4765) << "5000 - 234.5, truncated toward zero";
    EXPECT_EQ(sprite.GetNode().GetComponent<ZOrderSorter>(), nullptr);
    sprite.GetNode().SetWorldPosition({0, -10, 0});
    app.Step();
    EXPECT_EQ(sprite.sortingOrder, 4765) << "gone, so it no longer follows";
}

TEST_F(DrawOrderTest, TheOrderFollowsTheHeightTheOffsetAndTheParent) {
    struct Case {
        float y;
        int base;
        int offset;
        int order;
    };
    // The order is base - 100 * y - offset, cut toward zero: 5000 - 300 - 10 = 4690, while 5000 -
    // 100 + 1 = 4901. Heights of 0.004 either way both give 0, and a huge height is held at
    // -(2^30) so the conversion to int cannot overflow.
    const std::vector<Case> cases{
        {0, 5000, 0, 5000},  {-2.345f, 5000, 0, 5234},     {1, 5000, -1, 4901},
        {3, 5000, 10, 4690}, {1.2f, 10000, 0, 9880},       {-0.004f, 0, 0, 0},
        {0.004f, 0, 0, 0},   {1e30f, 5000, 0, -(1 << 30)},
    };
    engine::Node& feet = *app.GetEngine().CreateNode("Feet");
    for (const Case& c : cases) {
        // Seven units up would shift the order by 700, so reading the sprite's own height could
        // not pass unnoticed.
        engine::SpriteRenderer& sprite = Sprite(c.y + 7);  // its own height does not count
        feet.SetWorldPosition({0, c.y, 0});
        auto* sorter = sprite.GetNode().AddComponent<ZOrderSorter>();
        sorter->SetBaseSortingOrder(c.base);
        sorter->m_Offset = c.offset;
        // Keeps the sorter in place instead of letting it go after the first sort.
        sorter->m_UpdateOnlyOnce = false;
        sorter->_parent = &feet;
        app.Step();
        EXPECT_EQ(sprite.sortingOrder, c.order) << "y " << c.y;
        sprite.GetNode().Destroy();
    }
}

TEST_F(DrawOrderTest, AGhostDrawsInFrontUnlessFiftyUnitsHigher) {
    engine::SpriteRenderer& living = Sprite(0);
    living.GetNode().AddComponent<ZOrderSorter>();
    // The bases differ by 5000, which is fifty units of height. A ghost at 49.9 gets 5010 and
    // still beats the living sprite's 5000; at 50.1 it gets 4990 and falls behind.
    for (float ghostY : {-30.0f, 0.0f, 49.9f, 50.1f}) {
        engine::SpriteRenderer& ghost = Sprite(ghostY);
        ghost.GetNode().AddComponent<ZOrderSorter>()->SetBaseSortingOrder(10000);
        app.Step();
        EXPECT_EQ(ghost.sortingOrder > living.sortingOrder, ghostY < 50) << "ghost at " << ghostY;
    }
}

TEST_F(DrawOrderTest, ACanvasSortsByItsOwnHeightEveryFrameWhenAsked) {
    engine::Node& node = *app.GetEngine().CreateNode("Label");
    auto* canvas = node.AddComponent<engine::Canvas>();
    auto* sorter = node.AddComponent<ZOrderSorterUI>();
    sorter->m_UpdateOnlyOnce = false;
    sorter->SetBaseSortingOrder(11000);
    node.SetWorldPosition({0, 1.5f, 0});
    app.Step();
    // 11000 - 150 = 10850 at a height of 1.5; the second step must follow the move down to -0.5
    // and give 11000 + 50.
    EXPECT_EQ(canvas->sortingOrder, 10850);
    node.SetWorldPosition({0, -0.5f, 0});
    app.Step();
    EXPECT_EQ(canvas->sortingOrder, 11050);
    EXPECT_EQ(sorter->ObjectCanvas(), canvas);
}

TEST_F(DrawOrderTest, SortingOrderByYTakesTenStepsPerUnit) {
    struct Case {
        float y;
        int order;
    };
    // The order is -10 * y cut toward zero, so 1.26 gives -12.6 and then -12, and 3.09 gives -30
    // and not -31.
    const std::vector<Case> cases{{-1.26f, 12}, {1.26f, -12}, {0, 0}, {3.09f, -30}};
    engine::SpriteRenderer& sprite = Sprite(0);
    auto* byY = sprite.GetNode().AddComponent<SortingOrderByY>();
    // One component serves all cases, so it has to recompute on each step and not just on the
    // first.
    for (const Case& c : cases) {
        sprite.GetNode().SetWorldPosition({0, c.y, 0});
        app.Step();
        EXPECT_EQ(sprite.sortingOrder, c.order) << "y " << c.y;
        EXPECT_EQ(byY->sortingOrder, c.order);
    }
}

}  // namespace
}  // namespace vexor
