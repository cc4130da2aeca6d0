/*
 * Checks how UI nodes become screen rectangles, from the placement of a single rect up to whole
 * trees. The first two tests call the placement and scale functions directly with plain values.
 * The others build a node tree in a test application, run UiLayout::Build on a 1280 x 720 screen,
 * where one unit is one pixel, and look the results up by node. Layout y grows downwards while
 * anchors, pivots and positions count upwards, so the expected numbers flip that axis.
 */
#include <gtest/gtest.h>

#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiLayout.h"

namespace vexor::engine {
namespace {

TEST(UiLayoutTest, PlacesRectsByAnchorsPivotAndPosition) {
    // Parent 200 x 100 pixels at (10, 20); 2 pixels per UI unit.
    const ScreenRect parent{10, 20, 200, 100};
    struct Case {
        const char* what;
        RectTransform rect;
        ScreenRect expected;
    };
    RectTransform centred;
    // 20 x 10 units make 40 x 20 pixels around the parent's centre (110, 70), which puts the
    // corner at (90, 60).
    centred.sizeDelta = {20, 10};
    RectTransform moved = centred;
    moved.anchoredPosition = {5, 5};  // up is +y: the rect rises on screen
    RectTransform stretched;
    stretched.anchorMin = {0, 0};
    stretched.anchorMax = {1, 1};
    // With the anchors spread over the parent, sizeDelta is added to the parent's size: 200 - 40
    // by 100 - 40 pixels leaves 160 x 60, a margin of 20 on each side.
    stretched.sizeDelta = {-20, -20};
    RectTransform topLeft;
    topLeft.anchorMin = topLeft.anchorMax = {0, 1};
    topLeft.pivot = {0, 1};
    topLeft.sizeDelta = {10, 10};
    RectTransform topBand;
    topBand.anchorMin = {0, 1};
    topBand.anchorMax = {1, 1};
    topBand.pivot = {0.5f, 1};
    topBand.sizeDelta = {0, 15};
    const Case cases[] = {
        {"centred", centred, {90, 60, 40, 20}},
        {"moved up-right", moved, {100, 50, 40, 20}},
        {"stretched with margins", stretched, {30, 40, 160, 60}},
        {"top-left corner", topLeft, {10, 20, 20, 20}},
        {"band along the top", topBand, {10, 20, 200, 30}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceRect(c.rect, parent, {2, 2}, {2, 2}), c.expected) << c.what;
    }
}

TEST(UiLayoutTest, ScalesFromTheReferenceResolution) {
    const UiScale scale;  // 1280 x 720, geometric mean of width and height
    EXPECT_FLOAT_EQ(scale.PixelsPerUnit({1280, 720}), 1);
    EXPECT_FLOAT_EQ(scale.PixelsPerUnit({640, 360}), 0.5f);
    // The width ratio is 2 and the height ratio 1, so the geometric mean is the square root of 2.
    EXPECT_NEAR(scale.PixelsPerUnit({2560, 720}), 1.41421f, 1e-4);
    // A second value of 1 makes the height alone decide: 720 / 720 gives 1 however wide the screen
    // is.
    EXPECT_FLOAT_EQ((UiScale{{1280, 720}, 1}.PixelsPerUnit({2560, 720})), 1);
    // An empty screen falls back to 1 rather than a scale of zero.
    EXPECT_FLOAT_EQ(scale.PixelsPerUnit({0, 0}), 1);
}

TEST(UiLayoutTest, CanvasesDrawBySortingOrderAndSkipInactiveOrDisabled) {
    TestApplication app;
    Engine& engine = app.GetEngine();
    Node* front = engine.CreateNode("Front");
    front->AddComponent<Canvas>()->sortingOrder = 10;
    front->CreateChild("FrontChild");
    Node* back = engine.CreateNode("Back");
    back->AddComponent<Canvas>()->sortingOrder = -5;
    Node* nested = back->CreateChild("Nested");
    auto* nestedCanvas = nested->AddComponent<Canvas>();
    // Takes the nested canvas out of its parent's place in the order: it is drawn last at 20,
    // although its parent at -5 comes first.
    nestedCanvas->overrideSorting = true;
    nestedCanvas->sortingOrder = 20;
    back->CreateChild("Hidden")->SetActive(false);
    Node* off = engine.CreateNode("Off");
    off->AddComponent<Canvas>()->SetEnabled(false);
    engine.CreateNode("World");  // no canvas: not UI

    UiLayout layout;
    layout.Build(engine, {1280, 720}, {});
    std::vector<std::string> names;
    for (const UiElement& element : layout.Elements())
        names.push_back(element.node->Name());
    // Children follow their own canvas, so FrontChild comes right after Front and before the
    // higher-sorted Nested.
    EXPECT_EQ(names, (std::vector<std::string>{"Back", "Front", "FrontChild", "Nested"}));
}

TEST(UiLayoutTest, ScrollViewClipsAndShiftsItsContent) {
    TestApplication app;
    Engine& engine = app.GetEngine();
    Node* canvas = engine.CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    Node* view = canvas->CreateChild("View");
    view->Rect().sizeDelta = {200, 100};  // (540, 310) .. (740, 410) on 1280 x 720
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    Node* content = view->CreateChild("Content");
    content->Rect().anchorMin = {0, 1};
    content->Rect().anchorMax = {1, 1};
    content->Rect().pivot = {0.5f, 1};
    // Four times the view's height of 100, which leaves 300 pixels to scroll.
    content->Rect().sizeDelta = {0, 400};
    scroll->content = content;
    Node* row = content->CreateChild("Row");

    UiLayout layout;
    layout.Build(engine, {1280, 720}, {});
    EXPECT_FLOAT_EQ(layout.Find(*content)->rect.y, 310);  // at the top: normalized y 1
    // The view clips what lies inside its content, while its own clip stays the whole screen.
    EXPECT_EQ(layout.Find(*row)->clip, (ScreenRect{540, 310, 200, 100}));
    EXPECT_EQ(layout.Find(*view)->clip, (ScreenRect{0, 0, 1280, 720}));

    scroll->SetVerticalNormalizedPosition(0);  // the bottom: 300 pixels of overflow
    // Rects date from the last Build, so each new scroll position needs another one before it
    // shows.
    layout.Build(engine, {1280, 720}, {});
    // The content has moved up by the full overflow: 310 - 300 = 10. Halfway, below, it is 310 -
    // 150 = 160.
    EXPECT_FLOAT_EQ(layout.Find(*content)->rect.y, 10);
    scroll->SetVerticalNormalizedPosition(0.5f);
    layout.Build(engine, {1280, 720}, {});
    EXPECT_FLOAT_EQ(layout.Find(*content)->rect.y, 160);
}

TEST(UiLayoutTest, LocalScaleScalesTheSubtree) {
    TestApplication app;
    Engine& engine = app.GetEngine();
    Node* canvas = engine.CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    Node* panel = canvas->CreateChild("Panel");
    panel->Rect().sizeDelta = {100, 100};
    panel->SetLocalScale({0.5f, 0.5f, 1});
    Node* child = panel->CreateChild("Child");
    child->Rect().sizeDelta = {40, 40};
    child->Rect().anchoredPosition = {20, 0};

    UiLayout layout;
    layout.Build(engine, {1280, 720}, {});
    // 100 units at half scale are 50 pixels around the screen's centre (640, 360).
    EXPECT_EQ(layout.Find(*panel)->rect, (ScreenRect{615, 335, 50, 50}));
    // The parent's scale applies to offset and size alike: 20 units right become 10 pixels, so the
    // centre is (650, 360), and 40 units become 20 pixels.
    EXPECT_EQ(layout.Find(*child)->rect, (ScreenRect{640, 350, 20, 20}));
    EXPECT_FLOAT_EQ(layout.Find(*child)->unit, 0.5f);
}

}  // namespace
}  // namespace vexor::engine
