/*
 * Builds the match HUD as nodes in code and wires it to the UI component. BuildGameUI makes the
 * root and that component first, because the helpers bind buttons to its handlers and store
 * pointers in ui.parts and ui.buttons. The round action buttons go through MakeAction, which
 * derives measures from the diameter and both looks from one base colour. Siblings draw in the
 * order they are made, so the order of the build calls also decides what lies on top.
 */
#include "hud/GameUIPrefab.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/platform/Settings.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/VirtualJoystick.h"
#include "hud/ActionBindings.h"
#include "hud/CameraActionButton.h"
#include "hud/ChatActionButton.h"
#include "hud/EmergencyActionButton.h"
#include "hud/KillActionButton.h"
#include "hud/MapActionButton.h"
#include "hud/RadarActionButton.h"
#include "hud/ReportActionButton.h"
#include "hud/SabotageActionButton.h"
#include "hud/UI.h"
#include "hud/UiKit.h"
#include "hud/UseActionButton.h"
#include "hud/VentActionButton.h"

namespace vexor::hud {
namespace {

using namespace kit;

constexpr Color kDangerColour{0.85f, 0.18f, 0.2f, 1};
constexpr Color kSuccessColour{0.2f, 0.72f, 0.36f, 1};
constexpr float kMargin = 22;  // 3% of the 720-unit short side
// Button diameters: the place under the thumb, the other actions, and the small row at the top
// right.
constexpr float kPrimary = 180;
constexpr float kSecondary = 136;
constexpr float kCorner = 72;
// A disabled button's caption stays readable on its sunk disc.
constexpr Color kDimmedCaption{1, 1, 1, 0.5f};

// Lower right, where the thumb rests: the primary place, kill to its left,
// report and vent above.
constexpr Vec2 kPrimaryAt{-kMargin - kPrimary / 2, kMargin + kPrimary / 2};
// Positions are centres, counted from the anchor corner. This one is at x -22 - 180 - 24 - 68 =
// -294, so its right edge at -226 leaves 24 units to the primary button's left edge at -202.
constexpr Vec2 kKillAt{-kMargin - kPrimary - 24 - kSecondary / 2, kMargin + kSecondary / 2};
// The centre is at -210, 242, about 163 units from the primary button's centre. That is just more
// than both radii, 90 + 68 = 158, so these two discs do not touch.
constexpr Vec2 kReportAt{-kMargin - kPrimary - 8, kMargin + kPrimary + 40};
// Straight above the primary button: the lower edge at 226 leaves 24 units over its top edge at
// 202.
constexpr Vec2 kVentAt{-kMargin - kPrimary / 2, kMargin + kPrimary + 24 + kSecondary / 2};

// Disabled: the same shape, sunk toward the panel colour and half clear.
Color Dimmed(Color c) {
    // Each channel goes 55% of the way to the panel's: from 1 toward 0.2 it would stop at 0.56.
    // The alpha is a fixed 0.6, whatever the input has.
    return {Lerp(c.r, kPanelColour.r, 0.55f), Lerp(c.g, kPanelColour.g, 0.55f),
            Lerp(c.b, kPanelColour.b, 0.55f), 0.6f};
}

// With both anchors on one point the node keeps its size on any screen, and the position counts
// from that point: {1, 0} is the lower right corner, {1, 1} the upper right.
engine::Node& Anchored(engine::Node& parent, std::string name, Vec2 anchor, Vec2 position,
                       Vec2 size) {
    engine::Node& node = Box(parent, std::move(name), position, size);
    node.Rect().anchorMin = anchor;
    node.Rect().anchorMax = anchor;
    return node;
}

// Returns the text so the caller can still move or fill it, as MakeAction does with the cooldown.
engine::Text& Caption(engine::Node& parent, std::string name, std::string_view text, Vec2 size,
                      float fontSize, Color colour = kTextColour) {
    engine::Node& node = Box(parent, std::move(name), {0, 0}, size);
    auto* label = node.AddComponent<engine::Text>();
    label->text = std::string(text);
    label->fontSize = fontSize;
    label->color = colour;
    label->alignment = engine::TextAlignment::Center;
    return *label;
}

// BuildActions fills this by position, so the order of the fields is part of its use: a new field
// in the middle would shift the values of every list there.
struct ActionEntry {
    std::string name;
    std::string_view caption;
    Vec2 anchor{1, 0};
    Vec2 at;
    float diameter = kSecondary;
    Color colour = kAccentColour;
    std::function<void()> onClick;
};

// A round button: the caption in the middle, the cooldown's seconds over
// it, the key badge on its upper right.
template <typename T>
T& MakeAction(UI& ui, engine::Node& parent, ActionEntry entry) {
    engine::Node& node = Anchored(parent, std::move(entry.name), entry.anchor, entry.at,
                                  {entry.diameter, entry.diameter});
    Backdrop(node, entry.colour).sprite = "circle";
    // Red and green adding up to more than 1.4 count as a light disc, which takes the ink colour.
    // kDangerColour adds up to 1.03 and so gets kTextColour.
    const Color ink = entry.colour.r + entry.colour.g > 1.4f ? kInkColour : kTextColour;
    Caption(node, "Label", entry.caption, {entry.diameter, kSmallSize * 1.6f}, kSmallSize, ink);
    // The seconds fit the disc: "15 Sec" on the smaller ones too.
    const float seconds = std::min(kTitleSize, entry.diameter * 0.22f);
    engine::Text& cooldown =
        Caption(node, "Cooldown", "", {entry.diameter, seconds * 1.5f}, seconds);
    // Moved down by 22% of the diameter, 39.6 units on the primary button, to lie below the middle
    // of the caption.
    cooldown.GetNode().SetAnchoredPosition({0, -entry.diameter * 0.22f});
    // The badge sits inside the button's square, so it never pokes above a
    // row of small buttons; it is wide enough for "Tab" or "Esc".
    const float badge = std::min(40.0f, entry.diameter * 0.34f);
    // A corner button of 72 gives a badge of about 39 by 24; from a diameter of about 118 up the
    // limit of 40 holds, and the badge is 64 by 40.
    const Vec2 badgeSize{badge * 1.6f, badge};
    const Vec2 cornerAt = Vec2{entry.diameter, entry.diameter} * 0.5f - badgeSize * 0.5f;
    // For a diameter of 180 cornerAt is 58, 70, which puts the badge's corner on that of the
    // square. The extra 0.3 of its height moves it 12 units to the right, while the top edge stays
    // level.
    engine::Node& corner = Box(node, "Badge", {cornerAt.x + badge * 0.3f, cornerAt.y}, badgeSize);
    Backdrop(corner, kPanelColour).sprite = "rounded";
    Caption(corner, "Key", "", badgeSize, std::min(kSmallSize * 0.8f, badge * 0.6f));
    Bind(*node.AddComponent<engine::Button>(), std::move(entry.onClick));
    T& button = *node.AddComponent<T>();
    button.SetHud(ui);
    button.ActiveSprite = {"circle", entry.colour, ink};
    button.InactiveSprite = {"circle", Dimmed(entry.colour), kDimmedCaption};
    // The second pair starts as a copy, so a button that is given no look of its own for the
    // alternate state looks the same in both.
    button.AltActiveSprite = button.ActiveSprite;
    button.AltInactiveSprite = button.InactiveSprite;
    // Comes after the HUD and the sprites are set, so that the button has its own looks by the
    // time it is enabled.
    button.Enable();
    return button;
}

engine::Node& Group(engine::Node& parent, std::string name) {
    return Stretch(parent, std::move(name));
}

void BuildActions(UI& ui, engine::Node& gameplay) {
    // Plain pointers into the node tree, good only as long as those nodes live.
    UI::Buttons& b = ui.buttons;
    // Each role's buttons hang under one node and can be switched together; those placed directly
    // under gameplay belong to neither group. The groups are made first, so shared buttons at the
    // same primary place draw over them.
    engine::Node& vexor = Group(gameplay, "VexorActions");
    engine::Node& agents = Group(gameplay, "AgentActions");
    ui.parts.vexorActions = &vexor;
    ui.parts.agentActions = &agents;
    b.sabotage = &MakeAction<SabotageActionButton>(ui, vexor,
                                                   {"SabotageButton",
                                                    "SABOTAGE",
                                                    {1, 0},
                                                    kPrimaryAt,
                                                    kPrimary,
                                                    kDangerColour,
                                                    Handler(ui, &UI::OnClickSabotage)});
    b.kill = &MakeAction<KillActionButton>(ui, vexor,
                                           {"KillButton",
                                            "KILL",
                                            {1, 0},
                                            kKillAt,
                                            kSecondary,
                                            kDangerColour,
                                            Handler(ui, &UI::OnClickKill)});
    auto& vent = MakeAction<VentActionButton>(ui, vexor,
                                              {"VentButton",
                                               "VENT",
                                               {1, 0},
                                               kVentAt,
                                               kSecondary,
                                               kAccentColour,
                                               Handler(ui, &UI::OnClickVent)});
    // Set after MakeAction, which has just filled this pair with the accent look. The alternate
    // state is thus told by green.
    vent.AltActiveSprite = {"circle", kSuccessColour, kTextColour};
    vent.AltInactiveSprite = {"circle", Dimmed(kSuccessColour), kDimmedCaption};
    b.vent = &vent;
    // Has the same place and size as sabotage, which works as long as only one of the two role
    // groups is shown.
    b.use = &MakeAction<UseActionButton>(ui, agents,
                                         {"UseButton",
                                          "USE",
                                          {1, 0},
                                          kPrimaryAt,
                                          kPrimary,
                                          kAccentColour,
                                          Handler(ui, &UI::OnClickDoTask)});
    // Emergency, cameras and admin take the primary place when in reach.
    b.emergency = &MakeAction<EmergencyActionButton>(ui, gameplay,
                                                     {"EmergencyButton",
                                                      "EMERGENCY",
                                                      {1, 0},
                                                      kPrimaryAt,
                                                      kPrimary,
                                                      kDangerColour,
                                                      Handler(ui, &UI::OnClickEmergency)});
    b.camera = &MakeAction<CameraActionButton>(ui, gameplay,
                                               {"CameraButton",
                                                "CAMERAS",
                                                {1, 0},
                                                kPrimaryAt,
                                                kPrimary,
                                                kAccentColour,
                                                Handler(ui, &UI::OnClickCamera)});
    b.radar = &MakeAction<RadarActionButton>(ui, gameplay,
                                             {"RadarButton",
                                              "ADMIN",
                                              {1, 0},
                                              kPrimaryAt,
                                              kPrimary,
                                              kAccentColour,
                                              Handler(ui, &UI::OnClickRadar)});
    b.report = &MakeAction<ReportActionButton>(ui, gameplay,
                                               {"ReportButton",
                                                "REPORT",
                                                {1, 0},
                                                kReportAt,
                                                kSecondary,
                                                kAccentColour,
                                                Handler(ui, &UI::OnClickReport)});
    // Second from the right in the top row. Its centre is at -44 - 108 = -152, the menu button's
    // at -58 and the chat button's at -246: steps of 94, one diameter plus one margin.
    auto& map =
        MakeAction<MapActionButton>(ui, gameplay,
                                    {"MapButton",
                                     "MAP",
                                     {1, 1},
                                     {-kMargin * 2 - kCorner * 1.5f, -kMargin - kCorner / 2},
                                     kCorner,
                                     kPanelColour,
                                     Handler(ui, &UI::OnClickMap)});
    b.map = &map;
}

// Over the lobby and the match alike: the waiting room chats, and so do the
// dead (the match hides it from the living).
void BuildChatButton(UI& ui, engine::Node& root) {
    // ChatActionButton lacks the HUD link and sprites that MakeAction sets, so this button is put
    // together by hand, without cooldown or badge.
    engine::Node& chat =
        Anchored(root, "ChatButton", {1, 1},
                 {-kMargin * 3 - kCorner * 2.5f, -kMargin - kCorner / 2}, {kCorner, kCorner});
    Backdrop(chat, kPanelColour).sprite = "circle";
    Caption(chat, "Label", "CHAT", {kCorner, kSmallSize * 1.6f}, kSmallSize * 0.8f);
    // ChatActionButton::Awake finds the marker by this name, so it is made before the component is
    // added. Its centre is about 26 units right of and above the middle, 36.7 away, which is
    // nearly on the rim of a disc with radius 36.
    engine::Node& mark = Box(chat, "Notification", {kCorner * 0.36f, kCorner * 0.36f}, {18, 18});
    Backdrop(mark, kDangerColour).sprite = "circle";
    Bind(*chat.AddComponent<engine::Button>(), Handler(ui, &UI::OnClickChat));
    ui.buttons.chat = chat.AddComponent<ChatActionButton>();
}

void BuildWait(UI& ui, engine::Node& root) {
    engine::Node& wait = Group(root, "Wait");
    ui.parts.waitUI = &wait;
    engine::Node& initial = Group(wait, "InitialWait");
    Label(initial, "Caption", "Waiting for players", {0, 250}, kTitleSize);
    ui.parts.initialWait = &initial;
    engine::Node& final = Group(wait, "FinalWait");
    Label(final, "Caption", "Game starts in", {0, 270}, kBodySize);
    // No pointer to this label is kept, so it can be reached only by its name under finalWait.
    Label(final, "WaitTime", "", {0, 215}, kTitleSize, kAccentColour);
    ui.parts.finalWait = &final;
    // Under wait itself, so it stays in view when either of the two groups above is hidden.
    ui.parts.playerCountLabel = &Label(wait, "PlayerCount", "", {0, 170}, kBodySize);
}

void BuildRoomControls(UI& ui, engine::Node& root) {
    engine::Node& canvas = Group(root, "RoomControlCanvas");
    ui.parts.roomControlCanvas = &canvas;
    ui.parts.privateRoomLabel =
        &Label(canvas, "PrivateRoomLabel", "PRIVATE ROOM", {0, 270}, kTitleSize).GetNode();
    // Reaches from 105 to 235 units above the bottom edge, which leaves 13 over the controls row,
    // from 28 to 92.
    engine::Node& invite = Anchored(canvas, "InvitePopup", {0.5f, 0}, {0, 170}, {520, 130});
    Backdrop(invite, kPanelColour).sprite = "rounded";
    Label(invite, "Caption", "Room code - tap to share", {0, 36}, kSmallSize);
    engine::Button& code =
        MakeButton(invite, "RoomCode", "", {0, -22}, Handler(ui, &UI::OnClickRoomCode));
    // The code is written into the button's own caption. This relies on MakeButton naming that
    // child "Label"; the lookup has no null check.
    ui.parts.roomCode = code.GetNode().FindChild("Label")->GetComponent<engine::Text>();
    ui.parts.invitePopup = &invite;
    engine::Node& controls = Anchored(canvas, "RoomControls", {0.5f, 0}, {0, 60}, {520, 64});
    ui.parts.roomControls = &controls;
    // Takes the first button of the row, so Start has to stay the first entry. The public button
    // is not stored.
    ui.parts.startButton =
        ButtonRow(controls, 0,
                  {{"StartButton", "Start", Handler(ui, &UI::OnClickStart)},
                   {"PublicButton", "Make Public", Handler(ui, &UI::OnClickPublicRoomYes)}})
            .front();
}

}  // namespace

UI& BuildGameUI(engine::Node& parent) {
    // The drawn tree is a node of its own, not a child of parent, while the UI component sits on a
    // node under parent. Hiding the screen therefore does not deactivate the component's node.
    engine::Node& root = *parent.GetEngine().CreateNode("HUD");
    root.Rect().anchorMin = {0, 0};
    root.Rect().anchorMax = {1, 1};
    root.Rect().sizeDelta = {0, 0};
    root.SetLayer(root.GetEngine().NameToLayer("UI"));
    root.AddComponent<engine::Canvas>();
    engine::Text& notice = Label(root, "Notice", "", {0, 300}, kBodySize);
    notice.GetNode().SetActive(false);
    // Made before the parts it will point to, since the buttons below bind their handlers to it;
    // its fields fill up as the builders run.
    UI& ui = *parent.CreateChild("GameUI")->AddComponent<UI>();
    ui.parts.screen = &root;
    ui.parts.noticeText = &notice;

    engine::Node& gameplay = Group(root, "Gameplay");
    ui.parts.gameplayUI = &gameplay;
    BuildActions(ui, gameplay);
    // The centre at 142, 142 leaves a ring of radius 120 the usual margin of 22 to the left and
    // lower edges.
    engine::Node& stick =
        Anchored(gameplay, "Joystick", {0, 0}, {kMargin + 120, kMargin + 120}, {240, 240});
    Backdrop(stick, {1, 1, 1, 0.18f}).sprite = "ring";
    ui.parts.joystick = stick.AddComponent<engine::VirtualJoystick>();
    ui.parts.joystick->touchOnly = true;

    BuildWait(ui, root);
    BuildRoomControls(ui, root);
    BuildChatButton(ui, root);

    // Same place and size as the primary action, so it is meant for times when those buttons are
    // hidden, and it starts out hidden itself.
    engine::Node& wardrobe =
        Anchored(root, "CustomizeButton", {1, 0}, kPrimaryAt, {kPrimary, kPrimary});
    Backdrop(wardrobe, kAccentColour).sprite = "circle";
    Caption(wardrobe, "Label", "WARDROBE", {kPrimary, kSmallSize * 1.6f}, kSmallSize, kInkColour);
    Bind(*wardrobe.AddComponent<engine::Button>(), Handler(ui, &UI::ToggleWardrobe));
    ui.parts.customizeButton = &wardrobe;
    wardrobe.SetActive(false);

    // Directly under the root, so hiding the gameplay or waiting group leaves the menu within
    // reach.
    engine::Node& settings =
        Anchored(root, "SettingsButton", {1, 1}, {-kMargin - kCorner / 2, -kMargin - kCorner / 2},
                 {kCorner, kCorner});
    Backdrop(settings, kPanelColour).sprite = "circle";
    Caption(settings, "Label", "MENU", {kCorner, kSmallSize * 1.6f}, kSmallSize * 0.8f);
    Bind(*settings.AddComponent<engine::Button>(), Handler(ui, &UI::OnClickSettings));
    // The surrounding box carries the anchor to the top left corner, so the label itself can stay
    // at 0, 0 inside it.
    ui.parts.roomDetails =
        &Label(Anchored(root, "Details", {0, 1}, {kMargin + 60, -kMargin - 20}, {120, 40}),
               "RoomDetails", "", {0, 0}, kSmallSize);
    // On a height of 720, 330 below the middle leaves 30 units to the lower edge.
    ui.parts.networkStats = &Label(root, "NetworkStats", "", {0, -330}, kSmallSize);
    // Last, when all the action buttons have been built and stored in ui.buttons, so the stored
    // bindings can be shown on them.
    ui.ShowBindings(ActionBindings::Load(engine::Settings::Current()));
    return ui;
}

}  // namespace vexor::hud
