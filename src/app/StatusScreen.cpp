/*
 * Builds an overlay of status labels, a match log and buttons, and keeps it current each frame. A
 * log line can come from any thread: the sink stores it in the feed's locked buffer if its tag was
 * chosen, Update drains that buffer into the bounded list of lines, and Refresh rebuilds the log
 * text from the list. Only the buffer is shared between threads; the lines, the dirty flag and the
 * nodes belong to the thread that runs Update. BuildStatusScreen wires the refs that Refresh
 * writes through and ends with a first Refresh.
 */
#include "app/StatusScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "common/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "hud/UiKit.h"

namespace vexor::app {
namespace {

using engine::Node;
using engine::TextAlignment;

constexpr Color kLogPanel{0, 0, 0, 0.45f};
constexpr Color kLogText{0.85f, 0.88f, 0.95f, 1};
constexpr float kLogoSize = 56;
constexpr float kLogFont = hud::kit::kSmallSize;
constexpr float kLogLine = 26;
// Serves three uses: the view's size, the width behind Refresh's wrap estimate, and the least
// height of the scrolled content.
constexpr Vec2 kLogSize{1040, 380};
// Over the game's HUD, beneath the meeting screen and the popups.
constexpr int kOverlayOrder = 450;
// Top centre, above the screens' titles: the HUD's corners are taken.
constexpr Vec2 kHintSize{170, 32};
constexpr float kHintMargin = 6;
constexpr Color kHintColour{0, 0, 0, 0.55f};

Node& Place(Node& parent, std::string name, Vec2 position, Vec2 size) {
    Node& node = *parent.CreateChild(std::move(name));
    node.Rect().anchoredPosition = position;
    node.Rect().sizeDelta = size;
    return node;
}

engine::Text& Label(Node& node, std::string text, float size, Color color,
                    TextAlignment alignment) {
    auto* label = node.AddComponent<engine::Text>();
    label->text = std::move(text);
    label->fontSize = size;
    label->color = color;
    label->alignment = alignment;
    return *label;
}

}  // namespace

// The feed owns this and the sink holds it weakly: a log call still running while the feed dies
// finds either nothing or a buffer it keeps alive until it returns.
struct LogFeed::Shared {
    std::mutex mutex;
    std::vector<std::string> tags;
    std::vector<std::string> lines;
};

LogFeed::LogFeed(std::vector<std::string> tags) : _shared(std::make_shared<Shared>()) {
    _shared->tags = std::move(tags);
    std::weak_ptr<Shared> weak = _shared;
    Log::SetSink([weak](LogLevel level, std::string_view tag, std::string_view line) {
        std::fprintf(stderr, "[%s] %.*s: %.*s\n", LevelName(level), static_cast<int>(tag.size()),
                     tag.data(), static_cast<int>(line.size()), line.data());
        auto shared = weak.lock();
        if (!shared)
            return;
        std::lock_guard lock(shared->mutex);
        if (std::find(shared->tags.begin(), shared->tags.end(), tag) != shared->tags.end())
            shared->lines.emplace_back(line);
    });
}

// Clears the sink whoever installed it, so an old feed must be gone before the next one is made.
LogFeed::~LogFeed() {
    Log::SetSink({});
}

// Swaps the buffer for an empty one, so logging threads wait only for the swap, not for the lines
// to be processed.
std::vector<std::string> LogFeed::Take() {
    std::lock_guard lock(_shared->mutex);
    return std::exchange(_shared->lines, {});
}

void StatusScreen::AddLine(std::string line) {
    _lines.push_back(std::move(line));
    while (_lines.size() > kMaxLines)
        _lines.pop_front();
    // Only marks the text stale: several lines added in one frame cost one rebuild.
    _dirty = true;
}

// Switches the root's children, not the root, which carries this component: Update must go on
// draining the feed, and the toggle must stay clickable to bring the overlay back.
void StatusScreen::SetShown(bool shown) {
    Node& root = GetNode();
    for (std::size_t n = 0; n < root.ChildCount(); ++n) {
        Node& child = *root.Child(n);
        if (child.Name() != kToggleName)
            child.SetActive(shown);
    }
}

// No flag is kept; the backdrop stands for all the children SetShown switches together, so its
// node name must match the one BuildStatusScreen gives.
bool StatusScreen::Shown() const {
    const Node* backdrop = GetNode().FindChild("Backdrop");
    return backdrop && backdrop->ActiveSelf();
}

void StatusScreen::Update() {
    if (_feed) {
        for (std::string& line : _feed->Take())
            AddLine(std::move(line));
    }
    Refresh();
}

void StatusScreen::Refresh() {
    if (engine::Text* router = _router.Get())
        router->text = "Router: " + (sources.routerState ? sources.routerState() : "-");
    if (engine::Text* profile = _profile.Get())
        profile->text = "Profile: " + (sources.profileName ? sources.profileName() : "-");
    if (!_dirty)
        return;
    _dirty = false;
    engine::Text* log = _log.Get();
    Node* content = _content.Get();
    if (!log || !content)
        return;
    std::string joined;
    // Rows the wrapped lines take, roughly: glyphs are about half as wide
    // as the font is tall.
    float rows = 0;
    const float perRow = kLogSize.x / (kLogFont * 0.55f);
    for (const std::string& line : _lines) {
        if (!joined.empty())
            joined += '\n';
        joined += line;
        // Even an empty line takes one row. If 100 characters fitted a row, a line of 250 would
        // take ceil(2.5) = 3.
        rows += std::max(1.0f, std::ceil(static_cast<float>(line.size()) / perRow));
    }
    log->text = joined.empty() ? "<color=#8088A0>Nothing has happened yet.</color>" : joined;
    // The lines hang from the top of the content, which grows with them.
    log->GetNode().Rect().sizeDelta.y = std::max(1.0f, rows) * kLogLine;
    // The 16 leaves 8 units above and below the lines. 14 rows need 14 * 26 + 16 = 380, just the
    // view's height; 15 need 406, and the content outgrows the view.
    content->Rect().sizeDelta.y = std::max(kLogSize.y, rows * kLogLine + 16);
    // Reached only when lines changed, so other frames leave the reader's scroll position alone.
    if (engine::ScrollRect* scroll = _scroll.Get())
        scroll->SetVerticalNormalizedPosition(0);
}

StatusScreen& BuildStatusScreen(engine::Engine& engine, StatusSources sources) {
    Node& root = *engine.CreateNode("StatusScreen");
    root.MarkSurvivesSceneChange();
    root.AddComponent<engine::Canvas>()->sortingOrder = kOverlayOrder;
    Node& backdrop = *root.CreateChild("Backdrop");
    backdrop.Rect().anchorMin = {0, 0};
    backdrop.Rect().anchorMax = {1, 1};
    backdrop.Rect().sizeDelta = {0, 0};
    backdrop.AddComponent<engine::Image>()->color = hud::kit::kScreenColour;

    Label(Place(root, "Title", {0, 300}, {800, 80}), "VEXOR", kLogoSize, hud::kit::kAccentColour,
          TextAlignment::Center);
    auto* screen = root.AddComponent<StatusScreen>();
    screen->sources = std::move(sources);
    screen->_router = &Label(Place(root, "Router", {0, 225}, {kLogSize.x, 40}), "Router: -",
                             hud::kit::kBodySize, hud::kit::kTextColour, TextAlignment::Left);
    screen->_profile = &Label(Place(root, "Profile", {0, 185}, {kLogSize.x, 40}), "Profile: -",
                              hud::kit::kBodySize, hud::kit::kTextColour, TextAlignment::Left);

    Node& view = Place(root, "MatchLog", {0, -30}, kLogSize);
    view.AddComponent<engine::Image>()->color = kLogPanel;
    auto* scroll = view.AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    Node& content = *view.CreateChild("Content");
    // Both vertical anchors sit at the top, so sizeDelta.y is the height itself, and the top pivot
    // makes growth go downwards.
    content.Rect().anchorMin = {0, 1};
    content.Rect().anchorMax = {1, 1};
    content.Rect().pivot = {0.5f, 1};
    content.Rect().sizeDelta = {-24, kLogSize.y};
    scroll->content = &content;
    Node& lines = *content.CreateChild("Lines");
    lines.Rect().anchorMin = {0, 1};
    lines.Rect().anchorMax = {1, 1};
    lines.Rect().pivot = {0.5f, 1};
    lines.Rect().anchoredPosition = {0, -8};
    lines.Rect().sizeDelta = {0, kLogLine};
    screen->_log = &Label(lines, "", kLogFont, kLogText, TextAlignment::Left);
    screen->_content = &content;
    screen->_scroll = scroll;

    const auto& buttons = screen->sources.buttons;
    const float spacing = 260;
    // Centres the row: three buttons start at -260 * 2 / 2 = -260 and land on -260, 0 and 260.
    // With no buttons, subtracting 0 keeps the unsigned count from wrapping.
    float x = -spacing * static_cast<float>(buttons.size() - (buttons.empty() ? 0 : 1)) / 2;
    for (const StatusButton& button : buttons) {
        Node& node = Place(root, button.label + "Button", {x, -290}, {220, 64});
        node.AddComponent<engine::Image>()->color = hud::kit::kAccentColour;
        hud::kit::Bind(*node.AddComponent<engine::Button>(), button.onClick);
        Node& text = *node.CreateChild("Label");
        text.Rect().anchorMin = {0, 0};
        text.Rect().anchorMax = {1, 1};
        text.Rect().sizeDelta = {0, 0};
        Label(text, button.label, hud::kit::kButtonSize, hud::kit::kInkColour,
              TextAlignment::Center);
        x += spacing;
    }
    Node& hint = *root.CreateChild(std::string(StatusScreen::kToggleName));
    hint.Rect().anchorMin = hint.Rect().anchorMax = hint.Rect().pivot = {0.5f, 1};
    hint.Rect().anchoredPosition = {0, -kHintMargin};
    hint.Rect().sizeDelta = kHintSize;
    hint.AddComponent<engine::Image>()->color = kHintColour;
    // The click handler holds a Ref and checks it, so it does nothing once the screen is gone.
    engine::Ref<StatusScreen> self = screen;
    hud::kit::Bind(*hint.AddComponent<engine::Button>(), [self] {
        if (StatusScreen* status = self.Get())
            status->Toggle();
    });
    Node& hintText = *hint.CreateChild("Label");
    hintText.Rect().anchorMin = {0, 0};
    hintText.Rect().anchorMax = {1, 1};
    hintText.Rect().sizeDelta = {0, 0};
    Label(hintText, "F1  Match log", kLogFont, hud::kit::kTextColour, TextAlignment::Center);
    screen->Refresh();
    return *screen;
}

}  // namespace vexor::app
