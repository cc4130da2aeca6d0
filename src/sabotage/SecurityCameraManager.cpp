/*
 * Builds and runs the security camera popup: two pages of two feeds, arrows between them, and the
 * scene cameras that render those feeds. A camera and its feed box are tied only by name, as the
 * camera's target texture and the box's sprite id are both made from the same index. Switching the
 * node on resets the view to page 1 and starts the cameras; switching it off stops them. The close
 * control hides nothing itself but passes the request to the HUD.
 */
#include "sabotage/SecurityCameraManager.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "content/StationMap.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/UI.h"
#include "hud/UiKit.h"

namespace vexor::sabotage {

namespace kit = hud::kit;
using engine::Node;

namespace {

constexpr Color kCloseColour{0.85f, 0.18f, 0.2f, 1};
constexpr Color kBezelColour{0.03f, 0.04f, 0.08f, 1};
constexpr Color kGreyedColour{0.3f, 0.32f, 0.4f, 1};
constexpr Color kGreyedText{0.6f, 0.62f, 0.7f, 1};
constexpr float kBezel = 8;
// With its bezel a feed is 448 + 2 * 8 = 464 wide, so centres at -236 and 236 leave a gap of 8
// between the two.
constexpr float kFeedX = 236;
constexpr float kArrowX = 130;
constexpr float kArrowY = -250;
constexpr Vec2 kArrowSize{64, 64};

// The feed of camera `index` with its frame and name, on its page.
void BuildFeed(Node& page, std::size_t index, float x) {
    const std::string name = "Camera" + std::to_string(index + 1);
    Node& bezel = kit::Box(page, name, {x, 20},
                           {SecurityCameraManager::kFeedSize.x + 2 * kBezel,
                            SecurityCameraManager::kFeedSize.y + 2 * kBezel});
    kit::Backdrop(bezel, kBezelColour);
    // The sprite id is what links this box to its camera; the box is built even when the station
    // has no spot for that camera.
    kit::Backdrop(kit::Box(bezel, "Feed", {0, 0}, SecurityCameraManager::kFeedSize), {1, 1, 1, 1})
        .sprite = SecurityCameraManager::FeedSprite(index);
    // Works out at y = 20 - 126 - 32 = -138, just under the bezel, whose lower edge is at -114.
    kit::Label(page, name + "Label", "CAM " + std::to_string(index + 1),
               {x, 20 - SecurityCameraManager::kFeedSize.y / 2 - 32}, kit::kSmallSize)
        .GetNode()
        .Rect()
        .sizeDelta = {SecurityCameraManager::kFeedSize.x, kit::kSmallSize * 1.6f};
}

// A page: its two feeds and its number between the arrows.
Node& BuildPage(Node& body, int number) {
    Node& page = kit::Stretch(body, "Screen" + std::to_string(number));
    // Page numbers start at 1 and camera indices at 0: page 1 takes cameras 0 and 1, page 2 takes
    // 2 and 3.
    const std::size_t first = static_cast<std::size_t>(number - 1) * 2;
    BuildFeed(page, first, -kFeedX);
    BuildFeed(page, first + 1, kFeedX);
    kit::Label(page, "Page", std::to_string(number) + " / 2", {0, kArrowY}, kit::kBodySize);
    return page;
}

// An arrow's enabled look presses `onClick`; its greyed look has no button.
// The enabled ones take the focus names, so the arrow keys and the d-pad
// turn the pages as well.
std::pair<Node*, Node*> BuildArrow(Node& body, bool towardsLeft, std::function<void()> onClick) {
    const float x = towardsLeft ? -kArrowX : kArrowX;
    const std::string_view glyph = towardsLeft ? "<" : ">";
    // The enabled and the greyed look share one spot, and OnNextScreen keeps just one of them
    // switched on.
    Node& active =
        kit::Box(body, towardsLeft ? "FocusLeft" : "FocusRight", {x, kArrowY}, kArrowSize);
    kit::Backdrop(active, kit::kAccentColour).sprite = "circle";
    kit::Label(active, "Label", glyph, {0, 0}, kit::kTitleSize, kit::kInkColour);
    kit::Bind(*active.AddComponent<engine::Button>(), std::move(onClick));
    Node& greyed =
        kit::Box(body, towardsLeft ? "LeftArrowOff" : "RightArrowOff", {x, kArrowY}, kArrowSize);
    kit::Backdrop(greyed, kGreyedColour).sprite = "circle";
    kit::Label(greyed, "Label", glyph, {0, 0}, kit::kTitleSize, kGreyedText);
    // The enabled look comes first; Build unpacks the pair in this order.
    return {&active, &greyed};
}

// Returned without a button, because its handler needs the manager, which Build creates later.
Node& BuildClose(Node& body) {
    const Vec2 size = SecurityCameraManager::kBodySize;
    Node& close = kit::Box(body, "Close", {size.x / 2 - 44, size.y / 2 - 44}, {56, 56});
    kit::Backdrop(close, kCloseColour).sprite = "circle";
    kit::Label(close, "Label", "X", {0, 0}, kit::kButtonSize);
    return close;
}

// The scene cameras at the station's camera spots, in the world, off.
std::array<engine::Ref<engine::Camera>, SecurityCameraManager::kCameras> BuildCameras(
    engine::Engine& engine, const content::StationMap& map) {
    std::array<engine::Ref<engine::Camera>, SecurityCameraManager::kCameras> cameras;
    Node& root = *engine.CreateNode("SecurityCameras");
    // Spots beyond the fourth are ignored. With fewer, say three, the last reference stays empty,
    // which is why SetCamerasActive checks each one.
    const std::size_t count = std::min(cameras.size(), map.cameras.size());
    for (std::size_t n = 0; n < count; ++n) {
        const content::SecurityCamera& spot = map.cameras[n];
        Node& node = *root.CreateChild("Camera" + std::to_string(n + 1));
        node.SetWorldPosition({spot.position.x, spot.position.y, 0});
        auto* camera = node.AddComponent<engine::Camera>();
        camera->orthographicSize = spot.viewSize;
        // Must stay equal to what follows "camera:" in FeedSprite for the same index, or the feed
        // box would ask for a texture that no camera draws.
        camera->targetTexture = "SecurityCamera" + std::to_string(n + 1);
        // The same size as the feed box, so the picture is shown without stretching.
        camera->targetSize = SecurityCameraManager::kFeedSize;
        cameras[n] = camera;
    }
    return cameras;
}

}  // namespace

// Index 0 gives "camera:SecurityCamera1", matching the texture name set in BuildCameras.
std::string SecurityCameraManager::FeedSprite(std::size_t index) {
    return "camera:SecurityCamera" + std::to_string(index + 1);
}

SecurityCameraManager& SecurityCameraManager::Build(Node& canvas, const content::StationMap& map,
                                                    hud::UI& ui) {
    Node& root = *canvas.CreateChild("SecurityCamera");
    Parts parts;
    parts.frame = hud::PopupFrame::Build(root, kBodySize);
    Node& body = *parts.frame.body.Get();
    kit::Title(body, "Title", "Security", {0, kBodySize.y / 2 - 44});
    Node& close = BuildClose(body);
    parts.Screen1 = &BuildPage(body, 1);
    parts.Screen2 = &BuildPage(body, 2);
    parts.cameras = BuildCameras(canvas.GetEngine(), map);

    // The component has to exist before the arrows and the close handler, which refer to it, so
    // its parts are handed over only after the arrows are built.
    auto& made = *root.AddComponent<SecurityCameraManager>(ui);
    const auto [leftOn, leftOff] =
        BuildArrow(body, true, [live = engine::Ref<SecurityCameraManager>(&made)] {
            if (auto* view = live.Get())
                view->OnNextScreen(true);
        });
    const auto [rightOn, rightOff] =
        BuildArrow(body, false, [live = engine::Ref<SecurityCameraManager>(&made)] {
            if (auto* view = live.Get())
                view->OnNextScreen(false);
        });
    parts.LeftArrowActive = leftOn;
    parts.LeftArrowInActive = leftOff;
    parts.RightArrowActive = rightOn;
    parts.RightArrowInActive = rightOff;
    // `parts` is moved from here on; anything added to the view must be stored in it before this
    // line.
    made._parts = std::move(parts);
    kit::Bind(*close.AddComponent<engine::Button>(),
              kit::Handler(made, &SecurityCameraManager::OnClosePopup));
    root.SetActive(false);
    // The cameras hang under a world root of their own, so hiding `root` does not reach their
    // nodes.
    made.DisableCameras();
    return made;
}

SecurityCameraManager::SecurityCameraManager(hud::UI& ui) : _ui(&ui) {}

// Only switches the node; the page reset, the cameras and the slide follow in OnEnable and
// OnDisable.
void SecurityCameraManager::Toggle(bool show) {
    GetNode().SetActive(show);
}

void SecurityCameraManager::OnEnable() {
    left = true;
    // Each opening starts on page 1, whichever page was showing when the view was closed.
    OnNextScreen(true);
    // All the cameras run while the view is open, including the two whose page is hidden.
    SetCamerasActive(true);
    _parts.frame.SlideIn();
}

void SecurityCameraManager::OnDisable() {
    DisableCameras();
}

void SecurityCameraManager::DisableCameras() {
    SetCamerasActive(false);
}

void SecurityCameraManager::SetCamerasActive(bool active) {
    for (const auto& camera : _parts.cameras)
        if (engine::Camera* shown = camera.Get())
            shown->GetNode().SetActive(active);
}

// `toLeft` names the page to show, not a step: true always gives page 1, with the right arrow
// enabled and the left one greyed, and false gives the reverse. Repeating a call changes nothing.
void SecurityCameraManager::OnNextScreen(bool toLeft) {
    left = toLeft;
    const auto show = [](const engine::Ref<Node>& node, bool shown) {
        if (Node* n = node.Get())
            n->SetActive(shown);
    };
    show(_parts.Screen1, toLeft);
    show(_parts.Screen2, !toLeft);
    show(_parts.RightArrowActive, toLeft);
    show(_parts.RightArrowInActive, !toLeft);
    show(_parts.LeftArrowActive, !toLeft);
    show(_parts.LeftArrowInActive, toLeft);
}

// The view stays open here; it closes when Toggle(false) is called.
void SecurityCameraManager::OnClosePopup() {
    if (hud::UI* ui = _ui.Get())
        ui->ReleaseCamera();
}

}  // namespace vexor::sabotage
