/*
 * Builds the hidden sabotage popup: a title, a close control, the station in miniature and a
 * button for each sabotage name in the two name lists. Build passes each name through RoomOf,
 * groups the names by the room it returns, and lays every group out as a row centred on that room.
 * The returned struct holds references to the nodes and buttons, for the caller to show and drive.
 */
#include "sabotage/SabotageMap.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "content/Names.h"
#include "content/StationMap.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/PopupFrame.h"
#include "hud/UiKit.h"
#include "sabotage/SabotageButton.h"
#include "sabotage/StationMiniature.h"

namespace vexor::sabotage {

namespace kit = hud::kit;
namespace names = content::names;

namespace {

constexpr Color kDangerColour{0.85f, 0.18f, 0.2f, 1};
constexpr Color kCoverColour{0.05f, 0.06f, 0.12f, 0.75f};
constexpr Vec2 kMiniMapSize{880, 480};
constexpr float kButtonSpacing = 108;

struct Critical {
    std::string_view sabotage;
    std::string_view room;
    std::string_view caption;
};
// Searched by both CaptionOf and RoomOf. A name that is not in this table is handled as a door
// sabotage in both, so a new critical sabotage needs a row here to get its own room and caption.
constexpr std::array<Critical, 3> kCriticals{{
    {names::kElectrical, "Electrical", "Lights"},
    {names::kEnergy, "Coolant", "Energy"},
    {names::kControl, names::kControlRoom, "IDs"},
}};

std::string_view CaptionOf(std::string_view sabotage) {
    for (const Critical& critical : kCriticals)
        if (critical.sabotage == sabotage)
            return critical.caption;
    return "Doors";
}

// The centre of a room's largest area, on the mini map.
Vec2 RoomCentre(const content::Room& room, const StationMiniature& miniature) {
    // The comparison is by surface, so a 4 x 3 area (12) beats a 6 x 1 one (6). On a tie the first
    // area wins, and a room without areas falls back to the miniature's origin.
    const auto largest = std::max_element(room.areas.begin(), room.areas.end(),
                                          [](const content::Box& a, const content::Box& b) {
                                              return a.size.x * a.size.y < b.size.x * b.size.y;
                                          });
    return largest == room.areas.end() ? Vec2{} : miniature.Point(largest->center);
}

SabotageButton& MakeSabotageButton(engine::Node& parent, std::string_view sabotage, Vec2 at) {
    engine::Node& node = kit::Box(parent, std::string(sabotage), at, SabotageMap::kButtonSize);
    kit::Backdrop(node, kDangerColour).sprite = "circle";
    kit::Label(node, "Label", CaptionOf(sabotage), {0, 0}, kit::kSmallSize);
    node.Rect().sizeDelta = SabotageMap::kButtonSize;
    engine::Node& coverNode = kit::Box(node, "Inactive", {0, 0}, SabotageMap::kButtonSize);
    engine::Image& cover = kit::Backdrop(coverNode, kCoverColour);
    cover.sprite = "circle";
    // The cover lies over the whole button, so it must let presses through to the button beneath.
    cover.raycastTarget = false;
    // The press and the cover come first because SabotageButton is constructed from both.
    engine::Button& press = *node.AddComponent<engine::Button>();
    auto& button = *node.AddComponent<SabotageButton>(press, cover);
    kit::Bind(press, kit::Handler(button, &SabotageButton::OnAction));
    return button;
}

}  // namespace

// The critical table is tried before the map's door sets. For a door set the result is a view of
// the name it holds, not a copy, so it must not be kept longer than the map.
std::string_view SabotageMap::RoomOf(std::string_view sabotage, const content::StationMap& map) {
    for (const Critical& critical : kCriticals)
        if (critical.sabotage == sabotage)
            return critical.room;
    const content::DoorSet* doors = map.FindDoorSet(sabotage);
    return doors ? std::string_view(doors->room) : std::string_view();
}

SabotageMap SabotageMap::Build(engine::Node& canvas, const content::StationMap& map,
                               std::function<void()> onClose) {
    engine::Node& root = *canvas.CreateChild("SabotageMap");
    const hud::PopupFrame frame = hud::PopupFrame::Build(root, kBodySize);
    engine::Node& body = *frame.body.Get();
    kit::Title(body, "Title", "Sabotage", {0, kBodySize.y / 2 - 40});

    SabotageMap made;
    made.root = &root;
    made.frame = frame;
    engine::Node& close =
        kit::Box(body, "Close", {kBodySize.x / 2 - 44, kBodySize.y / 2 - 44}, {56, 56});
    kit::Backdrop(close, kDangerColour).sprite = "circle";
    kit::Label(close, "Label", "X", {0, 0}, kit::kButtonSize);
    made.close = &kit::Bind(*close.AddComponent<engine::Button>(), std::move(onClose));

    const StationMiniature miniature = StationMiniature::Build(body, map, {0, -30}, kMiniMapSize);
    engine::Node& miniMap = *miniature.node.Get();

    // The buttons aimed at one room stand side by side on it.
    std::map<std::string, std::vector<std::string_view>, std::less<>> byRoom;
    // Criticals go in before doors, and each group keeps this order, so in a shared room the
    // critical buttons stand to the left.
    std::vector<std::string_view> all(names::kCriticalSabotages.begin(),
                                      names::kCriticalSabotages.end());
    all.insert(all.end(), names::kDoorSabotages.begin(), names::kDoorSabotages.end());
    // Names without a room all land under the empty key and so share one row.
    for (std::string_view sabotage : all)
        byRoom[std::string(RoomOf(sabotage, map))].push_back(sabotage);
    // The groups come sorted by room name, so `buttons` follows that order and not the order of
    // the name lists.
    for (const auto& [roomName, sabotages] : byRoom) {
        const content::Room* room = map.FindRoom(roomName);
        // Without its room on the map a button waits along the bottom edge.
        const Vec2 centre = room ? RoomCentre(*room, miniature) : Vec2{0, -kMiniMapSize.y / 2};
        // Half the row's width to the left of the centre: three buttons around x = 0 stand at
        // -108, 0 and 108. A group exists only once a name was pushed into it, so size() - 1
        // cannot wrap below zero.
        float x = centre.x - kButtonSpacing * static_cast<float>(sabotages.size() - 1) / 2;
        for (std::string_view sabotage : sabotages) {
            made.buttons.emplace_back(&MakeSabotageButton(miniMap, sabotage, {x, centre.y}));
            x += kButtonSpacing;
        }
    }
    root.SetActive(false);
    return made;
}

}  // namespace vexor::sabotage
