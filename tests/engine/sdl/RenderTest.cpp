#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <tuple>

#include "TestDisplay.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/ShadowCaster.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace vexor::engine::sdl::test {
namespace {

using Pixel = WindowFixture::Pixel;

constexpr Pixel kRed{255, 0, 0};
constexpr Pixel kGreen{0, 255, 0};
constexpr Pixel kBlue{0, 0, 255};
constexpr Pixel kWhite{255, 255, 255};

// 640 x 360 pixels; the camera shows 5 units above and below the origin, so
// one world unit is 36 pixels and the origin is at (320, 180).
class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        _fixture = WindowFixture::Make(why);
        if (!_fixture)
            GTEST_SKIP() << why;
        Node* camera = Engine().CreateNode("Main Camera");
        camera->AddComponent<Camera>()->orthographicSize = 5;
    }

    engine::Engine& Engine() { return _fixture->GetEngine(); }
    WindowFixture& F() { return *_fixture; }

    SpriteRenderer& Sprite(std::string name, std::string sprite, Vec2 at, Vec2 size, Color color,
                           int order = 0) {
        Node* node = Engine().CreateNode(std::move(name));
        node->SetLocalPosition({at.x, at.y, 0});
        node->SetLocalScale({size.x, size.y, 1});
        auto* renderer = node->AddComponent<SpriteRenderer>();
        renderer->sprite = std::move(sprite);
        renderer->color = color;
        renderer->sortingOrder = order;
        return *renderer;
    }

    Node& Canvas(std::string name, int order) {
        Node* node = Engine().CreateNode(std::move(name));
        node->AddComponent<engine::Canvas>()->sortingOrder = order;
        return *node;
    }

    // A UI box; on a 640 x 360 window one UI unit is half a pixel.
    Node& Box(Node& parent, std::string name, Vec2 at, Vec2 size) {
        Node* node = parent.CreateChild(std::move(name));
        node->Rect().anchoredPosition = at;
        node->Rect().sizeDelta = size;
        return *node;
    }

    std::unique_ptr<WindowFixture> _fixture;
};

TEST_F(RenderTest, SpritesDrawByTheirSortingOrderNotTheirTreeOrder) {
    Sprite("Front", "square", {0, 0}, {2, 2}, {0, 1, 0, 1}, 10);
    Sprite("Back", "square", {1, 0}, {2, 2}, {1, 0, 0, 1}, 5);
    Sprite("Blue", "square", {-4, 2}, {1, 1}, {0, 0, 1, 1});
    F().Frame("sprites_sorting");
    EXPECT_TRUE(Near(F().At(320, 180), kGreen));     // overlap: the higher order
    EXPECT_TRUE(Near(F().At(320 + 54, 180), kRed));  // only the back one
    EXPECT_TRUE(Near(F().At(320 - 144, 180 - 72), kBlue));
    EXPECT_FALSE(Near(F().At(320 - 144, 180), kBlue));  // outside every sprite
}

TEST_F(RenderTest, AvatarIsABodyInItsColourWithAVisor) {
    Sprite("Player1", "avatar", {0, 0}, {4, 4}, {1, 0.2f, 0.2f, 1});
    F().Frame("avatar");
    // The body is tinted, the visor (upper right, facing right) keeps its
    // pale blue; mirrored, the visor moves to the left.
    const float unit = 36 * 4.0f / 128;  // pixels per texel of the 128 px art
    const Pixel body = F().At(320 - 16 * unit, 180 + 20 * unit);
    EXPECT_GT(body.r, 200);
    EXPECT_LT(body.g, 90);
    const Pixel visor = F().At(320 + 0.14f * 144, 180 - 0.17f * 144);
    EXPECT_GT(visor.b, 180);
    EXPECT_GT(visor.g, 150);
    EXPECT_LT(visor.r, 180);

    Engine().Find("Player1")->SetLocalScale({-4, 4, 1});
    F().Frame("avatar_mirrored");
    EXPECT_GT(F().At(320 - 0.14f * 144, 180 - 0.17f * 144).b, 180);
}

TEST_F(RenderTest, SecurityCameraFeedsShowInImages) {
    // A red box far east, watched by a camera whose feed a UI image shows.
    Sprite("Crate", "square", {20, 0}, {2, 2}, {1, 0, 0, 1});
    Node* watcher = Engine().CreateNode("Camera1");
    watcher->SetLocalPosition({20, 0, 0});
    auto* feedCamera = watcher->AddComponent<Camera>();
    feedCamera->orthographicSize = 2;
    feedCamera->targetTexture = "Camera1";
    feedCamera->targetSize = {160, 90};
    Node& canvas = Canvas("Screens", 0);
    Box(canvas, "Feed", {-300, 0}, {320, 180}).AddComponent<Image>()->sprite = "camera:Camera1";
    Box(canvas, "NoFeed", {300, 0}, {320, 180}).AddComponent<Image>()->sprite = "camera:Camera9";
    F().Frame("camera_feed");

    // The feed's centre (the crate fills half its height) in the image.
    EXPECT_TRUE(Near(F().At(320 - 150, 180), kRed));
    EXPECT_FALSE(Near(F().At(320 - 150, 180 - 40), kRed));
    // The main camera still looks at the origin, where nothing is red, and
    // an image of a camera that does not exist shows nothing.
    EXPECT_FALSE(Near(F().At(320, 180), kRed));
    EXPECT_FALSE(Near(F().At(320 + 150, 180), kWhite));
}

TEST_F(RenderTest, UiImagesHonourColourAlphaFillAndCanvasOrder) {
    Node& back = Canvas("Back", 0);
    Node& front = Canvas("Front", 5);
    // Created after the front canvas but drawn below it.
    Node& lowest = Canvas("Lowest", -1);
    Box(lowest, "Wide", {0, 0}, {1200, 200}).AddComponent<Image>()->color = {1, 1, 1, 1};
    Box(back, "Red", {-200, 0}, {200, 200}).AddComponent<Image>()->color = {1, 0, 0, 1};
    Box(front, "Green", {-120, 0}, {200, 200}).AddComponent<Image>()->color = {0, 1, 0, 1};
    auto* half = Box(back, "Half", {300, 0}, {200, 200}).AddComponent<Image>();
    half->color = {0, 0, 1, 1};
    half->fillAmount = 0.5f;
    auto* faint = Box(back, "Faint", {0, 140}, {100, 60}).AddComponent<Image>();
    faint->color = {0, 0, 0, 0.5f};
    F().Frame("ui_images");

    EXPECT_TRUE(Near(F().At(320 - 120, 180), kRed));           // red alone
    EXPECT_TRUE(Near(F().At(320 - 50, 180), kGreen));          // green over red
    EXPECT_TRUE(Near(F().At(320 + 120, 180), kBlue));          // filled left half
    EXPECT_TRUE(Near(F().At(320 + 180, 180), kWhite));         // unfilled right half
    EXPECT_TRUE(Near(F().At(320, 180 - 70), {0, 0, 0}, 200));  // above the white band
    EXPECT_TRUE(Near(F().At(320, 180), kWhite));
}

TEST_F(RenderTest, WorldCanvasesFollowTheirNodeAndSortAmongSprites) {
    // A name label over an avatar: a canvas in world units (scale 0.01).
    SpriteRenderer& avatar = Sprite("Player1", "square", {3, 0}, {1, 1}, {0, 0, 1, 1}, 100);
    Node* label = Engine().CreateNode("NameLabel", &avatar.GetNode());
    label->SetLocalPosition({0, 1, 0});
    label->SetLocalScale({0.01f, 0.01f, 1});
    label->Rect().sizeDelta = {200, 50};
    label->AddComponent<engine::Canvas>()->sortingOrder = 200;
    label->AddComponent<Image>()->color = {1, 0, 0, 1};
    Sprite("Cover", "square", {-3, 1}, {1, 1}, {0, 1, 0, 1}, 300);
    Node* hidden = Engine().CreateNode("HiddenLabel", Engine().Find("Cover"));
    hidden->SetLocalScale({0.01f, 0.01f, 1});
    hidden->AddComponent<engine::Canvas>()->sortingOrder = 250;  // below its sprite
    hidden->AddComponent<Image>()->color = {1, 0, 0, 1};
    F().Frame("world_canvas");

    EXPECT_TRUE(Near(F().At(320 + 108, 180 - 36), kRed));       // above the avatar
    EXPECT_TRUE(Near(F().At(320 + 108 + 30, 180 - 36), kRed));  // 2 units wide
    EXPECT_TRUE(Near(F().At(320 + 108, 180), kBlue));
    EXPECT_TRUE(Near(F().At(320 - 108, 180 - 36), kGreen));
    // Laid out for the pointer beneath the screen's UI, where it is drawn.
    const UiElement* laid = F().GetWindow().Renderer().Layout().Find(*label);
    ASSERT_NE(laid, nullptr);
    EXPECT_NEAR(laid->rect.Center().x, 320 + 108, 1);
}

TEST_F(RenderTest, UiGrowsWithTheWindowAndFullscreenFillsTheScreen) {
    Node& canvas = Canvas("Canvas", 0);
    Node& panel = Box(canvas, "Panel", {0, 0}, {200, 100});
    panel.AddComponent<Image>()->color = {1, 0, 0, 1};
    F().Frame();
    const auto width = [&] { return F().GetWindow().Renderer().Layout().Find(panel)->rect.w; };
    EXPECT_FLOAT_EQ(width(), 100);  // 640 x 360: half the reference resolution

    SDL_SetWindowSize(F().GetWindow().Handle(), 1280, 720);
    F().Frame();
    EXPECT_FLOAT_EQ(width(), 200);
    SDL_SetWindowSize(F().GetWindow().Handle(), 1280, 360);  // wider: the mean of both
    F().Frame();
    EXPECT_NEAR(width(), 141.42f, 0.01f);

    F().Key(SDLK_F11);
    // The display answers the switch in its own time (a second at most; a
    // GL drawable may lag its window a few frames).
    const auto settled = [&] {
        return F().GetWindow().Renderer().View().window == Vec2{1280, 800} &&
               Near(F().At(640, 400), kRed);
    };
    for (int i = 0; i < 100 && !settled(); ++i) {
        F().Frame();
        SDL_Delay(10);
    }
    F().Frame("fullscreen");
    EXPECT_TRUE(F().GetWindow().Fullscreen());
    EXPECT_EQ(F().GetWindow().Size(), (Vec2{1280, 800}));  // the test display's screen
    EXPECT_TRUE(Near(F().At(640, 400), kRed));
    EXPECT_FALSE(Near(F().At(640, 300), kRed));  // 100 units = 111 pixels high
}

TEST_F(RenderTest, TextShowsWithRichTextColours) {
    if (!F().GetWindow().Renderer().Text().Ready())
        GTEST_SKIP() << "no font installed";
    Node& canvas = Canvas("Canvas", 0);
    auto* plain = Box(canvas, "Plain", {0, 200}, {1000, 100}).AddComponent<Text>();
    plain->text = "PLAYERS:    3 / 10";
    plain->fontSize = 60;
    plain->alignment = TextAlignment::Center;
    auto* rich = Box(canvas, "Rich", {0, -200}, {1000, 100}).AddComponent<Text>();
    rich->text = "<color=#FF0000>Red</color> has been ejected";
    rich->fontSize = 60;
    F().Frame("text");

    // White glyphs in the upper label's band, none far outside it.
    EXPECT_GT(F().CountNear(70, 55, 500, 50, kWhite, 60), 150);
    EXPECT_EQ(F().CountNear(0, 150, 640, 60, kWhite, 60), 0);
    // The tagged word is red, the rest of the line white.
    EXPECT_GT(F().CountNear(70, 255, 500, 50, kRed, 60), 50);
    EXPECT_GT(F().CountNear(70, 255, 500, 50, kWhite, 60), 100);
}

TEST_F(RenderTest, LabelsWrapAtWordsAndLineBreaks) {
    TextRenderer& text = F().GetWindow().Renderer().Text();
    if (!text.Ready())
        GTEST_SKIP() << "no font installed";
    const auto lines = [&](std::string_view label, int wrap) {
        const TextRenderer::Label* one =
            text.Render("X", false, {1, 1, 1, 1}, 20, 0, TextAlignment::Left);
        const TextRenderer::Label* laid =
            text.Render(label, true, {1, 1, 1, 1}, 20, wrap, TextAlignment::Left);
        return laid && one ? laid->h / one->h : 0;
    };
    EXPECT_EQ(lines("Red has been ejected", 0), 1);
    EXPECT_GE(lines("Red has been ejected", 80), 2);
    EXPECT_EQ(lines("first\nsecond", 0), 2);
    // A word wider than the line stays whole on a line of its own.
    EXPECT_EQ(lines("a Supercalifragilistic b", 40), 3);
    // Colour tags take no room and do not break words.
    EXPECT_EQ(lines("<color=#FF0000>Red</color>dish", 0), 1);
    EXPECT_EQ(text.Render("", true, {1, 1, 1, 1}, 20, 0, TextAlignment::Left), nullptr);
}

// One font serves every size of a face: a label is laid out at its own size
// whichever size the font was set to for the label before.
TEST_F(RenderTest, LabelsKeepTheirSizeWhicheverSizeCameBefore) {
    TextRenderer& text = F().GetWindow().Renderer().Text();
    if (!text.Ready())
        GTEST_SKIP() << "no font installed";
    const int sizes[] = {20, 44, 13, 96};
    // The colour is part of a label's key: each colour draws afresh.
    const auto size = [&](int pixels, Color color) {
        const TextRenderer::Label* label =
            text.Render("Hello, crew", false, color, pixels, 0, TextAlignment::Left);
        return label ? std::pair{label->w, label->h} : std::pair{0, 0};
    };
    std::vector<std::pair<int, int>> first;
    for (int pixels : sizes)
        first.push_back(size(pixels, {1, 1, 1, 1}));
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_NE(first[i], first[i - 1]);
    for (std::size_t i = std::size(sizes); i-- > 0;) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(size(sizes[i], {1, 0, 0, 1}), first[i]);
    }
}

TEST_F(RenderTest, ScrollViewMasksItsContent) {
    Node& canvas = Canvas("Canvas", 0);
    Node& view = Box(canvas, "View", {0, 0}, {400, 200});
    auto* scroll = view.AddComponent<ScrollRect>();
    Node& content = Box(view, "Content", {0, 0}, {400, 200});
    scroll->content = &content;
    // A row reaching far beyond the view on both sides.
    Box(content, "Row", {0, 0}, {1200, 100}).AddComponent<Image>()->color = {0, 1, 0, 1};
    scroll->SetNormalizedPosition({0.5f, 0.5f});
    F().Frame("scroll_mask");
    EXPECT_TRUE(Near(F().At(320, 180), kGreen));
    EXPECT_TRUE(Near(F().At(320 - 95, 180), kGreen));
    EXPECT_FALSE(Near(F().At(320 - 110, 180), kGreen));  // clipped by the view
    EXPECT_FALSE(Near(F().At(320 + 110, 180), kGreen));
}

TEST_F(RenderTest, StationViewShowsAvatarsPropsAndWallsInTheLight) {
    Sprite("Floor", "square", {0, 0}, {20, 12}, {0.55f, 0.58f, 0.62f, 1}, -100);
    // A room's east wall with a doorway, casting shadows.
    for (auto [name, y, h] :
         {std::tuple{"WallNorth", 2.5f, 3.0f}, std::tuple{"WallSouth", -2.5f, 3.0f}}) {
        SpriteRenderer& wall =
            Sprite(name, "wall", {2.5f, y}, {0.5f, h}, {0.3f, 0.34f, 0.45f, 1}, 10);
        wall.GetNode().AddComponent<ShadowCaster>()->shape = {
            {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    }
    Sprite("Vent1", "vent", {-2, -2}, {1.2f, 0.8f}, {0.6f, 0.6f, 0.65f, 1}, 1);
    Sprite("Tasks_3", "task", {-3, 2}, {1.4f, 1.2f}, {0.8f, 0.8f, 0.85f, 1}, 1);
    Sprite("EmergencyButton", "button", {0, 2.5f}, {1, 1}, {0.9f, 0.15f, 0.15f, 1}, 1);
    const Color palette[] = {{1, 0.2f, 0.2f, 1}, {0, 0.26f, 0.99f, 1}, {0.42f, 1, 0, 1}};
    Sprite("Player1", "avatar", {0, 0}, {1.2f, 1.2f}, palette[0], 100);
    Sprite("Player2", "avatar", {-1.8f, 0.2f}, {-1.2f, 1.2f}, palette[1], 99);
    Sprite("Player3", "avatar", {3.6f, 2.5f}, {1.2f, 1.2f}, palette[2], 99);  // behind the wall
    Sprite("DeadBody4", "body", {1.2f, -1.6f}, {1.2f, 1.2f}, {1, 1, 0.2f, 1}, 98);
    Engine().Find("Player1")->CreateChild("Light")->AddComponent<Light2D>()->radius = 4.5f;
    F().Frame("station_view");

    const auto at = [&](Vec2 world) { return F().At(320 + world.x * 36, 180 - world.y * 36); };
    EXPECT_GT(at({-1.8f, 0}).b, 180);   // the blue avatar beside the player, lit
    EXPECT_GT(at({0, 2.5f}).r, 180);    // the red emergency button, lit
    EXPECT_LT(at({3.6f, 2.4f}).g, 60);  // the green avatar behind the wall
    EXPECT_GT(at({3.5f, 0}).r, 120);    // the floor through the doorway
}

TEST_F(RenderTest, TheWorldIsDarkOutsideTheLightAndBehindWalls) {
    // A white floor everywhere, a light of radius 3 at the origin, and a wall
    // one unit east of it.
    Sprite("Floor", "square", {0, 0}, {20, 12}, {1, 1, 1, 1});
    Node* player = Engine().CreateNode("Light");
    player->AddComponent<Light2D>()->radius = 3;
    Node* wall = Engine().CreateNode("Wall");
    wall->SetLocalPosition({1.25f, 0, 0});
    wall->SetLocalScale({0.5f, 2, 1});
    auto* caster = wall->AddComponent<ShadowCaster>();
    caster->shape = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    F().Frame("vision");

    const auto brightness = [&](Vec2 world) {
        const Pixel p = F().At(320 + world.x * 36, 180 - world.y * 36);
        return (p.r + p.g + p.b) / 3;
    };
    EXPECT_GT(brightness({0.5f, 0}), 200);  // next to the light
    EXPECT_GT(brightness({0, 2}), 150);     // open side, inside the radius
    EXPECT_LT(brightness({2.2f, 0}), 60);   // in the wall's shadow
    EXPECT_LT(brightness({0, 3.8f}), 60);   // beyond the radius
    EXPECT_LT(brightness({-6, 0}), 60);

    caster->SetEnabled(false);  // a ghost's view: walls cast nothing
    F().Frame("vision_no_shadow");
    EXPECT_GT(brightness({2.2f, 0}), 150);

    // A second, smaller light on the same node does not dim the first.
    player->CreateChild("Narrow")->AddComponent<Light2D>()->radius = 1;
    F().Frame();
    EXPECT_GT(brightness({0, -0.95f}), 200);  // where the narrow one fades out

    player->SetLocalPosition({-4, 0, 0});  // the lights follow their node
    F().Frame();
    EXPECT_GT(brightness({-4, 0.5f}), 200);
    EXPECT_LT(brightness({0.5f, 0}), 60);

    // Pressed into the wall's west face, the lights see the room from it.
    caster->SetEnabled(true);
    player->SetLocalPosition({1.1f, 0, 0});
    F().Frame("vision_inside_wall");
    EXPECT_GT(brightness({-1, 0}), 200);
    EXPECT_GT(brightness({0, 1.5f}), 200);
    EXPECT_LT(brightness({2.2f, 0}), 60);
}

// The darkness is laid over the view in tiles: the fade towards the light's
// edge runs smoothly across them, and the dark beyond is the darkness.
TEST_F(RenderTest, TheLightFadesSmoothlyToTheDarkness) {
    Sprite("Floor", "square", {0, 0}, {20, 12}, {1, 1, 1, 1});
    Engine().CreateNode("Light")->AddComponent<Light2D>()->radius = 3;  // 108 pixels
    F().Frame("vision_fade");
    int previous = 255;
    for (int x = 320 + 60; x < 320 + 130; ++x) {
        const Pixel p = F().At(static_cast<float>(x), 180);
        const int brightness = (p.r + p.g + p.b) / 3;
        EXPECT_LE(brightness, previous + 3) << "at " << x;
        previous = std::min(previous, brightness);
    }
    const int dark = static_cast<int>(std::lround(255 * (1 - DarknessLayer::kDarkness)));
    EXPECT_NEAR(F().At(320 + 130, 180).r, dark, 2);
    EXPECT_NEAR(F().At(20, 20).r, dark, 2);
    EXPECT_EQ(F().At(320 + 60, 180 + 30).r, 255);  // fully lit
}

// Pictures partly outside the view are cut to what shows, and large ones
// with a plain middle are filled there: each keeps where it lands.
TEST_F(RenderTest, CutAndFilledPicturesLandWhereTheWholeWould) {
    Sprite("Floor", "square", {0, 0}, {20, 12}, {0, 0, 0, 1}, -1);
    // A wall 40 units long turned upright, far out of the view both ways,
    // and one turned by 30 degrees reaching out of the window's right edge.
    Sprite("Upright", "wall", {-4, 0}, {40, 1}, {1, 0, 0, 1})
        .GetNode()
        .SetLocalRotation({0, 0, 90});
    Sprite("Slanted", "wall", {7, 1}, {10, 1}, {0, 1, 0, 1}).GetNode().SetLocalRotation({0, 0, 30});
    Node& canvas = Canvas("Canvas", 0);
    auto* panel = Box(canvas, "Panel", {0, 0}, {300, 200}).AddComponent<Image>();
    panel->sprite = "rounded";
    panel->color = {0, 0, 1, 1};
    F().Frame("cut_and_filled");

    const auto at = [&](Vec2 world) { return F().At(320 + world.x * 36, 180 - world.y * 36); };
    for (float y : {-4.8f, 0.0f, 4.8f})
        EXPECT_TRUE(Near(at({-4, y}), kRed)) << y;
    EXPECT_FALSE(Near(at({-4.7f, 0}), kRed));
    EXPECT_FALSE(Near(at({-3.3f, 0}), kRed));
    // Along the slanted wall's axis up to the window's edge, and beside it.
    for (float d : {0.0f, 1.0f, 2.0f}) {
        const Vec2 p{7 + d * 0.866f, 1 + d * 0.5f};
        EXPECT_TRUE(Near(at(p), kGreen)) << d;
        EXPECT_FALSE(Near(at({p.x - 0.5f, p.y + 0.866f}), kGreen)) << d;
    }
    // The panel: 150 x 100 pixels, blue through its middle to its rim, its
    // corners rounded off.
    for (const auto& [x, y] : {std::pair{320, 180}, std::pair{320 - 70, 180},
                               std::pair{320, 180 + 45}, std::pair{320 + 60, 180 - 40}})
        EXPECT_TRUE(Near(F().At(static_cast<float>(x), static_cast<float>(y)), kBlue))
            << x << "," << y;
    EXPECT_FALSE(Near(F().At(320 - 74, 180 - 49), kBlue));
    EXPECT_FALSE(Near(F().At(320, 180 + 52), kBlue));
}

// Sizes and places beyond what a pixel index holds draw nothing amiss.
TEST_F(RenderTest, PicturesOfNoSizeOrFarAwayDrawNothing) {
    Sprite("Floor", "square", {0, 0}, {20, 12}, {0, 0, 0, 1}, -1);
    Sprite("NoWidth", "wall", {0, 0}, {NAN, 2}, {1, 0, 0, 1});
    Sprite("FarAway", "wall", {1e30f, 0}, {4, 4}, {1, 0, 0, 1})
        .GetNode()
        .SetLocalRotation({0, 0, 30});
    Sprite("Specks", "wall", {0, 0}, {1e-30f, 1e-30f}, {1, 0, 0, 1});
    Node* light = Engine().CreateNode("Light");
    light->SetLocalPosition({1e30f, 0, 0});
    light->AddComponent<Light2D>()->radius = 3;
    F().Frame();
    EXPECT_FALSE(Near(F().At(320, 180), kRed));
}

// A task console outlined as the task manager does it: a clear band around
// the shape while in reach, a hairline or nothing otherwise, grey while the
// control room's sabotage greys the world.
TEST_F(RenderTest, OutlinesRingTheSpriteInTheirColourGreyedByTheEffect) {
    // A 2 x 2 unit disc: 72 pixels square, the art's rim 34.5 pixels from
    // the centre; the outline band reaches about 4 pixels beyond it.
    SpriteRenderer& disc = Sprite("Console", "circle", {0, 0}, {2, 2}, {0, 0, 1, 1});
    Sprite("Floor", "square", {0, 0}, {20, 12}, {0.2f, 0.2f, 0.2f, 1}, -1);
    const Pixel floor{51, 51, 51};
    const Pixel yellow{255, 235, 0};
    struct Case {
        const char* name;
        float thickness;
        float tilt;
        float effect;
        Pixel ink;  // 2 pixels outside the rim
    };
    const Case cases[] = {
        {"in_reach", 1, 0.6f, 0, yellow},      {"in_reach_grey", 1, 0.6f, 1, {214, 214, 214}},
        {"out_of_reach", 5, 1, 0, floor},      {"cleared", 0, 1, 0, floor},
        {"wardrobe_at_rest", 10, 1, 0, floor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disc.outlineColor = {1, 0.92f, 0, 1};
        disc.outlineThickness = c.thickness;
        disc.outlineTilt = c.tilt;
        disc.outlineEffectAmount = c.effect;
        F().Frame(std::string("outline_") + c.name);
        EXPECT_TRUE(Near(F().At(320, 180), kBlue));  // the sprite on top of its outline
        for (const auto& [x, y] :
             {std::pair{320 + 37, 180}, std::pair{320, 180 - 37}, std::pair{320 - 37, 180}}) {
            const Pixel p = F().At(static_cast<float>(x), static_cast<float>(y));
            EXPECT_TRUE(Near(p, c.ink, 45))
                << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
        }
        EXPECT_TRUE(Near(F().At(320 + 45, 180), floor));  // beyond the band
    }
}

}  // namespace
}  // namespace vexor::engine::sdl::test

namespace vexor::engine::sdl::test {
namespace {

TEST(SpriteImageTest, ImageFilesBackSpriteIdsAndMissingOnesFallBack) {
    const auto images =
        std::filesystem::temp_directory_path() / ("vexor-sprites-" + std::to_string(::getpid()));
    std::filesystem::create_directories(images / "Hats");
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(picture, nullptr);
    SDL_FillRect(picture, nullptr, SDL_MapRGBA(picture->format, 0, 255, 255, 255));
    ASSERT_EQ(IMG_SavePNG(picture, (images / "Hats" / "Hat1.png").c_str()), 0);
    SDL_FreeSurface(picture);

    std::string why;
    auto fixture = WindowFixture::Make(why, images);
    if (!fixture) {
        std::filesystem::remove_all(images);
        GTEST_SKIP() << why;
    }
    Engine& engine = fixture->GetEngine();
    engine.CreateNode("Main Camera")->AddComponent<Camera>()->orthographicSize = 5;
    for (auto [name, sprite, x] :
         {std::tuple{"Hat", "Hats/Hat1", -2.0f}, std::tuple{"Missing", "Hats/Hat9", 2.0f},
          std::tuple{"Escape", "../Hats/Hat1", 4.0f}}) {
        Node* node = engine.CreateNode(name);
        node->SetLocalPosition({x, 0, 0});
        auto* renderer = node->AddComponent<SpriteRenderer>();
        renderer->sprite = sprite;
        renderer->color = {1, 1, 1, 1};
    }
    fixture->Frame("sprite_images");
    EXPECT_TRUE(Near(fixture->At(320 - 72, 180), {0, 255, 255}));  // the image, untinted
    EXPECT_TRUE(Near(fixture->At(320 + 72, 180), kWhite));         // a rounded stand-in
    EXPECT_TRUE(Near(fixture->At(320 + 144, 180), kWhite));        // never read from outside
    fixture.reset();
    std::filesystem::remove_all(images);
}

}  // namespace
}  // namespace vexor::engine::sdl::test

namespace vexor::engine::sdl {
namespace {

TEST(SpriteAtlasTest, ImageIdsNeverLeaveTheImageFolder) {
    struct Case {
        const char* id;
        bool safe;
    };
    const Case cases[] = {
        {"Hats/Hat3", true},  {"pet-1_b", true}, {"../secret", false}, {"/etc/passwd", false},
        {"a/../../b", false}, {"a b", false},    {"", false},          {"x.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpriteAtlas::IsSafeImageId(c.id), c.safe) << c.id;
    EXPECT_TRUE(SpriteAtlas::IsProcedural("avatar"));
    EXPECT_FALSE(SpriteAtlas::IsProcedural("Avatar"));
}

}  // namespace
}  // namespace vexor::engine::sdl
