/*
 * Builds the meeting's whole node tree in code and hands it to the components that run it.
 * BuildMeetingScreen makes the canvas, the helpers fill it with the meeting panel, lobby chat,
 * banner, ejection screen and emergency popup, and pointers to what the chat system needs gather
 * in ChatSystemUI::Parts. The screens start hidden, and their controllers sit on separate nodes
 * under the world. Node names matter: controllers look parts up by them, so renaming one here
 * silently disconnects it.
 */
#include "meetings/MeetingScreen.h"

#include "core/Constants.h"
#include "core/SystemFonts.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "hud/UiKit.h"
#include "meetings/BannerUI.h"
#include "meetings/ChatList.h"
#include "meetings/ChatProfileView.h"
#include "meetings/ChatSystemUI.h"
#include "meetings/EjectionUI.h"
#include "meetings/EmergencyMeetingUI.h"

namespace vexor::meetings {

namespace {

namespace kit = hud::kit;
using Constants = core::Game::Constants;

constexpr float kDim = 0.6f;
constexpr Vec2 kPanelSize{1220, 660};
constexpr Vec2 kFirstCard{-440, 215};
constexpr Vec2 kChatSize{480, 440};
constexpr Vec2 kLobbyChatSize{560, 600};
constexpr Vec2 kLobbyListSize{520, 460};
constexpr Color kDanger{0.86f, 0.12f, 0.12f, 1};
constexpr Color kChatBackground{0.83f, 0.87f, 0.95f, 1};

engine::Text& SizedLabel(engine::Node& parent, std::string name, std::string_view text,
                         Vec2 position, Vec2 size, float fontSize) {
    // kit::Label takes no size, so the rectangle is set afterwards.
    engine::Text& label = kit::Label(parent, std::move(name), text, position, fontSize);
    label.GetNode().Rect().sizeDelta = size;
    return label;
}

engine::Button& SmallButton(engine::Node& parent, std::string name, std::string_view label,
                            Vec2 position, Vec2 size, Color colour) {
    engine::Node& node = kit::Box(parent, std::move(name), position, size);
    // The backdrop, the label and the button share one size, so the picture covers just the area
    // of the node that carries the button.
    kit::Backdrop(node, colour).sprite = "rounded";
    SizedLabel(node, "Label", label, {0, 0}, size, kit::kSmallSize);
    return *node.AddComponent<engine::Button>();
}

// Returns the node so that hiding can wrap its creation; children may still be added while it is
// hidden.
engine::Node& Hidden(engine::Node& node) {
    node.SetActive(false);
    return node;
}

// A chat line's input: typed text in the chat's ink and fonts.
engine::InputField& ChatInput(engine::Node& parent, std::string name, Vec2 position, Vec2 size) {
    engine::Node& input = kit::Box(parent, std::move(name), position, size);
    kit::Backdrop(input, {1, 1, 1, 1});
    auto* field = input.AddComponent<engine::InputField>();
    field->placeholder = "Type a message";
    // The text sits on the same node as the input field, not on a child.
    engine::Text& ink = *input.AddComponent<engine::Text>();
    ink.color = Constants::ChatDefaultColor;
    ink.fontSize = kit::kSmallSize;
    // The fallbacks let characters missing from the main font still be drawn, as players may type
    // in other scripts.
    ink.fallbackFonts = core::SystemFonts::Current().Fallbacks();
    return *field;
}

// The list clips its bubbles to its own rectangle.
ChatList& ChatScroll(engine::Node& list, float viewportHeight) {
    // Only vertical scrolling is left on. `viewportHeight` must match the height of the list's
    // box, which both callers ensure by passing the same constant's y.
    auto* scroll = list.AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    return *list.AddComponent<ChatList>(viewportHeight);
}

// The in-match chat panel, centred over a dimmed backdrop: its list, the
// input with its send button below, the close control top right (Escape
// and a pad's B press it).
void BuildLobbyChat(engine::Node& canvas, ChatSystemUI::Parts& parts) {
    engine::Node& panel = kit::Stretch(canvas, "LobbyChat");
    kit::Backdrop(panel, {0, 0, 0, kDim});
    engine::Node& body = kit::Box(panel, "Body", {0, 0}, kLobbyChatSize);
    kit::Backdrop(body, kChatBackground).sprite = "rounded";
    // Positions run from the body's centre with y upwards: 600 / 2 - 34 = 266 for the title row.
    const float top = kLobbyChatSize.y / 2 - 34;
    SizedLabel(body, "Title", "CHAT", {0, top}, {300, 44}, kit::kBodySize).color =
        Constants::ChatDefaultColor;
    parts.lobbyClose =
        &SmallButton(body, "Close", "X", {kLobbyChatSize.x / 2 - 40, top}, {48, 48}, kDanger);
    engine::Node& list = kit::Box(body, "LobbyScroll", {0, 10}, kLobbyListSize);
    parts.lobbyList = &ChatScroll(list, kLobbyListSize.y);
    // Clear of the rounded corners.
    const float bottom = -kLobbyChatSize.y / 2 + 48;
    // Boxes are centred on their position: the input, 380 wide at -55, ends at 135, and the
    // button, 90 wide at 195, starts at 150, which leaves 15 between them.
    parts.lobbyChatText = &ChatInput(body, "LobbyChatText", {-55, bottom}, {380, 48});
    parts.lobbyChatButton =
        &SmallButton(body, "SendButton", "SEND", {195, bottom}, {90, 48}, kit::kAccentColour);
    // The dimmed panel is the part handed out, so showing or hiding it takes the body and its
    // controls along.
    parts.lobbyChat = &Hidden(panel);
}

ChatSystemUI::Parts BuildScreen(engine::Node& canvas) {
    ChatSystemUI::Parts parts;
    engine::Node& base = kit::Stretch(canvas, "MeetingScreen");
    kit::Backdrop(base, {0, 0, 0, kDim});
    engine::Node& panel = kit::Box(base, "Panel", {0, 0}, kPanelSize);
    kit::Backdrop(panel, kit::kPanelColour).sprite = "rounded";
    SizedLabel(panel, "Title", "WHO IS THE VEXOR?", {-280, 290}, {600, 50}, kit::kTitleSize);

    // The two texts are children of the timer node, so the one pointer in the parts reaches both.
    engine::Node& timer = kit::Box(panel, "Timer", {330, 290}, {480, 50});
    SizedLabel(timer, "Text", "", {-60, 0}, {300, 40}, kit::kBodySize);
    SizedLabel(timer, "secs", "", {150, 0}, {120, 40}, kit::kBodySize);

    engine::Node& cards = kit::Box(panel, "Cards", {0, 0}, kPanelSize);
    // Only one card is built here, and it goes out as `profile`.
    engine::Node& card = ChatProfileView::BuildCard(cards, "profile");
    card.SetAnchoredPosition(kFirstCard);

    engine::Node& skip = kit::Box(panel, "SkipButton", {-440, -270}, {300, 56});
    kit::Backdrop(skip, kit::kAccentColour).sprite = "rounded";
    SizedLabel(skip, "Label", "SKIP VOTE", {0, 0}, {300, 56}, kit::kButtonSize).color =
        kit::kInkColour;
    skip.AddComponent<engine::Button>();
    // The yes and no buttons hang under the skip button in a node of their own, so they can appear
    // later but vanish whenever the skip button does.
    engine::Node& tip = Hidden(kit::Box(skip, "tip", {260, 0}, {200, 56}));
    SmallButton(tip, "yes_btn", "YES", {-50, 0}, {90, 48}, Constants::ChatVoteColor);
    SmallButton(tip, "no_btn", "NO", {50, 0}, {90, 48}, kDanger);

    // Shares the height of the skip button's row but is a separate node under the panel, so it can
    // be shown while the button is hidden.
    engine::Node& skipped = Hidden(kit::Box(panel, "SkipResult", {-100, -270}, {300, 56}));
    SizedLabel(skipped, "Label", "Skipped:", {-100, 0}, {100, 40}, kit::kSmallSize);
    kit::Box(skipped, "vote_result", {50, 0}, {200, 20});

    // 20 wider than the list, which leaves 10 on either side.
    engine::Node& chatPanel = kit::Box(panel, "ChatPanel", {330, -10}, {kChatSize.x + 20, 540});
    kit::Backdrop(chatPanel, kChatBackground).sprite = "rounded";
    // Raised by 35, the 440-high list spans -185 to 255 and leaves the strip below free for the
    // input, which spans -259 to -211.
    engine::Node& list = kit::Box(chatPanel, "Chat", {0, 35}, kChatSize);
    engine::InputField* field = &ChatInput(chatPanel, "ChatText", {-50, -235}, {380, 48});
    engine::Button& send =
        SmallButton(chatPanel, "ChatButton", "SEND", {190, -235}, {90, 48}, kit::kAccentColour);

    // Hangs on the canvas beside the base, not in it, so it can show while the base is hidden. Its
    // band takes no raycasts and lets clicks through to what lies behind.
    engine::Node& overlay = Hidden(kit::Stretch(canvas, "Overlay"));
    // A band under the big word, so the cards and chat lines behind it do not show through.
    kit::Backdrop(kit::Box(overlay, "Band", {0, 0}, {1280, 150}), {0, 0, 0, 0.75f}).raycastTarget =
        false;
    SizedLabel(overlay, "Text", "", {0, 0}, {1200, 120}, 72);

    parts.base = &Hidden(base);
    parts.overlay = &overlay;
    parts.timer = &timer;
    // Hidden on its own as well as through the base, so showing the base does not bring it up; it
    // must be switched on separately.
    parts.skipButton = &Hidden(skip);
    parts.skipBg = &skipped;
    parts.profile = &card;
    parts.chatText = field;
    parts.chatButton = &send;
    parts.chat = &ChatScroll(list, kChatSize.y);
    BuildLobbyChat(canvas, parts);
    return parts;
}

engine::Node& BuildBanner(engine::Node& canvas) {
    engine::Node& banner = Hidden(kit::Stretch(canvas, "Banner"));
    kit::Backdrop(banner, {0, 0, 0, 0.85f});
    engine::Node& band = kit::Box(banner, "Band", {0, 0}, {1280, 300});
    kit::Backdrop(band, kDanger);
    // The f suffix matters: `x` goes into a braced Vec2, where a double variable would be a
    // narrowing error.
    for (auto [name, x] : {std::pair{"Character1", -220.f}, std::pair{"Character2", 220.f}})
        kit::Backdrop(kit::Box(banner, name, {x, 0}, {150, 180}), {1, 1, 1, 1}).sprite = "avatar";
    // The emergency banner's caller stands at the button.
    engine::Node& button = kit::Box(banner, "Button", {220, 0}, {170, 170});
    kit::Backdrop(button, {0.35f, 0.3f, 0.28f, 1}).sprite = "rounded";
    kit::Backdrop(kit::Box(button, "Push", {0, 0}, {120, 120}), kDanger).sprite = "circle";
    SizedLabel(banner, "Heading", "", {0, -210}, {1200, 60}, kit::kTitleSize);
    SizedLabel(banner, "Number", "", {-220, 120}, {80, 40}, kit::kBodySize);
    return banner;
}

engine::Node& BuildEjection(engine::Node& canvas) {
    engine::Node& screen = Hidden(kit::Stretch(canvas, "Ejection"));
    kit::Backdrop(screen, {0.01f, 0.01f, 0.04f, 1});
    engine::Node& character = kit::Box(screen, "Character", {0, 0}, {120, 150});
    kit::Backdrop(character, {1, 1, 1, 1}).sprite = "avatar";
    // The hat is a child of the character, at the "Character/Hat" path that EjectionUI::SetHat
    // looks up, so it drifts, turns and hides with the player. The texts hang on the screen itself
    // and stay still.
    kit::Backdrop(kit::Box(character, "Hat", {0, 70}, {90, 60}), {1, 1, 1, 1}).sprite = "hat";
    SizedLabel(screen, "Message", "", {0, 150}, {1200, 60}, kit::kTitleSize);
    SizedLabel(screen, "Number", "", {0, 210}, {200, 40}, kit::kBodySize);
    SizedLabel(screen, "Remain", "", {0, -180}, {800, 50}, kit::kBodySize);
    return screen;
}

engine::Node& BuildEmergencyPopup(engine::Node& canvas, EmergencyMeetingUI*& ui,
                                  engine::Node& world) {
    engine::Node& popup = Hidden(kit::Stretch(canvas, "EmergencyPopup"));
    kit::Backdrop(popup, {0, 0, 0, kDim});
    engine::Node& body = kit::Box(popup, "Body", {0, 0}, {640, 420});
    kit::Backdrop(body, {0.93f, 0.94f, 0.97f, 1}).sprite = "rounded";
    // The message and the push button are children of the popup, not of the body, because the
    // popup is the view in which EmergencyMeetingUI looks them up.
    engine::Text& message = SizedLabel(popup, "Message", "", {0, 120}, {580, 90}, kit::kBodySize);
    message.color = Constants::ChatDefaultColor;
    engine::Node& push = kit::Box(popup, "Push", {0, -40}, {180, 180});
    // The same red that EmergencyMeetingUI gives the button when it is not greyed, so the first
    // SetEffect(0) causes no visible change.
    kit::Backdrop(push, kDanger).sprite = "circle";
    SizedLabel(push, "Label", "PUSH", {0, 0}, {180, 60}, kit::kTitleSize);
    push.AddComponent<engine::Button>();
    engine::Button& close =
        SmallButton(popup, "Close", "X", {290, 180}, {50, 50}, kit::kAccentColour);
    // The controller lives outside the popup it hides, so that its countdown does not depend on
    // the popup being active.
    ui = world.CreateChild("EmergencyMeetingUI")->AddComponent<EmergencyMeetingUI>(&popup);
    // The handlers hold a Ref rather than the bare pointer, so a click after the panel is gone
    // finds null and does nothing.
    const auto live = engine::Ref<EmergencyMeetingUI>(ui);
    kit::Bind(*push.GetComponent<engine::Button>(), [live] {
        if (auto* panel = live.Get())
            panel->EmergencyMeetingButtonPressed();
    });
    kit::Bind(close, [live] {
        if (auto* panel = live.Get())
            panel->HideEmergencyPopup();
    });
    return popup;
}

}  // namespace

ChatSystemUI& BuildMeetingScreen(engine::Node& world) {
    engine::Engine& engine = world.GetEngine();
    engine::Node& canvas = *engine.CreateNode("MeetingCanvas");
    // Anchors at opposite corners with no extra size make the canvas fill its parent.
    canvas.Rect().anchorMin = {0, 0};
    canvas.Rect().anchorMax = {1, 1};
    canvas.Rect().sizeDelta = {0, 0};
    canvas.SetLayer(engine.NameToLayer("UI"));
    auto* sorting = canvas.AddComponent<engine::Canvas>();
    sorting->sortingOrder = kMeetingCanvasSortingOrder;
    // Makes the canvas use its own sorting order rather than one it would inherit.
    sorting->overrideSorting = true;

    // The parts are gathered first because ChatSystemUI takes them whole in its constructor;
    // banner and ejection must be filled in before the move at the end.
    ChatSystemUI::Parts parts = BuildScreen(canvas);
    parts.banner = world.CreateChild("BannerUI")->AddComponent<BannerUI>(&BuildBanner(canvas));
    parts.ejection =
        world.CreateChild("EjectionUI")->AddComponent<EjectionUI>(&BuildEjection(canvas));
    // Needed only to receive the controller: it is not among the parts, and other code reaches it
    // through EmergencyMeetingUI::instance.
    EmergencyMeetingUI* emergency = nullptr;
    BuildEmergencyPopup(canvas, emergency, world);
    return *world.CreateChild("ChatSystem")->AddComponent<ChatSystemUI>(std::move(parts));
}

}  // namespace vexor::meetings
