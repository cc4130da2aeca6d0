/*
 * Builds and runs a panel of player cards. BuildPrefab lays out the panel and adds a card for the
 * players the match already has; after that, events from the bus add, recolour and remove cards.
 * `_list` holds the state per player id and `_order` the same ids in display order, so both must
 * change together, as they do in AddPlayer and Forget. A kick sends a request and blocks its
 * button for a while, but the card goes only when the disconnect event arrives. The shown kick
 * buttons follow the host state, which Update polls.
 */
#include "hud/PlayerListUI.h"

#include <algorithm>

#include "core/Constants.h"
#include "core/Ease.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/anim/Tween.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "hud/ColourLabels.h"
#include "hud/UiKit.h"
#include "match/GameplayManager.h"
#include "protocol/PacketHelper.h"

namespace vexor::hud {

namespace {

namespace Names = core::EventNames;

constexpr Vec2 kPanelSize{460, 660};
constexpr Vec2 kPanelPosition{380, 0};
constexpr Vec2 kCardSize{420, 52};
// Card height 52 plus a gap of 4, so a change to kCardSize.y needs a matching change here.
constexpr float kCardStep = 56;
constexpr float kFirstCardY = 230;
constexpr Color kCardColour{0.17f, 0.2f, 0.38f, 1};
constexpr Color kDangerColour{0.86f, 0.2f, 0.22f, 1};

// Wraps the index into the palette, so a value past the end still gives a colour: with ten
// colours, index 12 reads entry 2. The cast to an unsigned type comes before the modulo, so a
// negative index cannot give a negative subscript.
Color Palette(int colorIndex) {
    const auto& colours = core::Game::Constants::CharacterColors;
    return colours[static_cast<std::size_t>(colorIndex) % colours.size()];
}

engine::Text* TextOf(engine::Node* node) {
    return node ? node->GetComponent<engine::Text>() : nullptr;
}

// The renderer draws the card's toggle as a check box at its left edge: the
// selected card. Children by position: 0 background, 1 → 1 the kick button, 2 → 0 the
// colour picture, 3 the name, 4 → 0 the number.
engine::Node& BuildCard(engine::Node& container, int id) {
    using namespace kit;
    engine::Node& card = Box(container, "Card" + std::to_string(id), {}, kCardSize);
    Backdrop(card, kCardColour);
    // Fully transparent and no raycast target, so this layer neither tints the card nor takes
    // pointer input. It still has to exist, as it holds child position 0.
    Backdrop(Stretch(card, "Background"), {1, 1, 1, 0}).raycastTarget = false;
    engine::Node& kick = Box(card, "Kick", {160, 0}, {90, 44});
    // Takes child position 0 of the kick box, which puts the button at position 1, where
    // KickButton looks for it.
    kick.CreateChild("Icon");
    engine::Button& button = MakeButton(kick, "KickButton", "Kick", {}, {});
    button.GetNode().Rect().sizeDelta = {90, 44};
    button.GetNode().GetComponent<engine::Image>()->color = kDangerColour;
    if (engine::Text* label = TextOf(button.GetNode().FindChild("Label"))) {
        label->color = kTextColour;
        label->fontSize = kSmallSize;
    }
    engine::Node& colour = Box(card, "Colour", {-105, 0}, {40, 40});
    Backdrop(Stretch(colour, "Picture"), kTextColour).sprite = "rounded";
    engine::Text& name = Label(card, "Name", "", {25, 0}, kSmallSize);
    name.GetNode().Rect().sizeDelta = {170, 44};
    name.alignment = engine::TextAlignment::Left;
    engine::Node& number = Box(card, "Number", {-145, 0}, {30, 44});
    Label(number, "Text", "", {}, kSmallSize).GetNode().Rect().sizeDelta = {30, 44};
    return card;
}

}  // namespace

// Sets the root's position before adding the component, because Awake reads that position as the
// place the panel slides back to.
void PlayerListUI::BuildPrefab(engine::Node& root) {
    using namespace kit;
    root.Rect().anchoredPosition = kPanelPosition;
    root.Rect().sizeDelta = kPanelSize;
    Backdrop(root, kPanelColour);
    Title(root, "Title", "Players", {0, 290}).GetNode().Rect().sizeDelta = {300, 60};
    auto& panel = *root.AddComponent<PlayerListUI>();
    engine::Button& close =
        MakeButton(root, "Close", "X", {195, 295}, Handler(panel, &PlayerListUI::Hide));
    close.GetNode().Rect().sizeDelta = {50, 50};
    engine::Node& list = Stretch(root, "PlayerList");
    list.AddComponent<engine::ToggleGroup>()->allowSwitchOff = true;
    // Must be set before the loop below: AddPlayer returns without making a card while this
    // reference is empty.
    panel._playerList = &list;
    // The cards of the players already listed.
    if (const match::GameplayManager* gm = match::GameplayManager::i())
        for (const match::GamePlayer& player : gm->GetPlayers())
            panel.AddPlayer(player.Number, player.Name, player.ColorIndex);
}

// Keeps the resting position before any slide moves the node; OnEnable and Hide both compute their
// targets from it.
void PlayerListUI::Awake() {
    _startPosition = GetNode().Rect().anchoredPosition;
    Subscribe(true);
}

void PlayerListUI::OnDestroy() {
    Subscribe(false);
}

// Both branches must name the same events and handlers. A listener added in the first but missing
// from the second would stay registered for a panel that has been destroyed. Without an event
// manager nothing is registered or removed.
void PlayerListUI::Subscribe(bool listen) {
    auto* bus = core::EventManager::i();
    if (!bus)
        return;
    if (listen) {
        bus->Listen<&PlayerListUI::OnPlayerJoin>(Names::PlayerJoined, this);
        bus->Listen<&PlayerListUI::OnPlayerDisconnect>(Names::PlayerDisconnected, this);
        bus->Listen<&PlayerListUI::OnPlayerColorChanged>(Names::PlayerCustomized, this);
    } else {
        bus->RemoveListener<&PlayerListUI::OnPlayerJoin>(Names::PlayerJoined, this);
        bus->RemoveListener<&PlayerListUI::OnPlayerDisconnect>(Names::PlayerDisconnected, this);
        bus->RemoveListener<&PlayerListUI::OnPlayerColorChanged>(Names::PlayerCustomized, this);
    }
}

void PlayerListUI::OnEnable() {
    // The host may have changed while the panel was closed.
    RefreshKickButtons();
    engine::Node& node = GetNode();
    auto& tweens = engine::Tweens::Of(GetEngine());
    // Stops a hide still running, which would otherwise carry the panel out and deactivate it
    // after it was reopened.
    tweens.Kill(node);
    node.SetAnchoredPosition({kOffscreenX, _startPosition.y});
    tweens.AnchorMove(node, _startPosition, kShowSeconds)
        .SetEase(&core::Utils::Ease::CubicOut)
        .SetSnapping();
}

// Slides the panel out from wherever it currently is and deactivates it when the move completes,
// so it stays active for the 0.4 seconds of the slide. Activating it again runs OnEnable, which
// slides it back in.
void PlayerListUI::Hide() {
    engine::Node& node = GetNode();
    auto& tweens = engine::Tweens::Of(GetEngine());
    tweens.Kill(node);
    tweens.AnchorMove(node, {kOffscreenX, _startPosition.y}, kHideSeconds)
        .SetEase(&core::Utils::Ease::CubicIn)
        .OnComplete([live = engine::Ref<engine::Node>(&node)] {
            if (engine::Node* panel = live.Get())
                panel->SetActive(false);
        });
}

void PlayerListUI::AddPlayer(int id, std::string_view playerName, int colorIndex) {
    engine::Node* container = _playerList.Get();
    if (!container)
        return;
    // A repeated id replaces its card instead of adding a second one: the old entry leaves both
    // containers, and the player moves to the end of the order with no kick pending.
    Forget(id);
    engine::Node& card = BuildCard(*container, id);
    auto* toggle = card.AddComponent<engine::Toggle>();
    toggle->SetGroup(container->GetComponent<engine::ToggleGroup>());
    if (auto* kick = KickButton(card)->GetComponent<engine::Button>())
        kit::Bind(*kick, [live = engine::Ref<PlayerListUI>(this), id] {
            if (PlayerListUI* panel = live.Get())
                panel->RemovePlayer(id);
        });
    if (engine::Text* number = TextOf(card.Child(4)->Child(0)))
        number->text = std::to_string(id);
    Entry& entry = _list[id] = {&card, std::string(playerName), colorIndex, false};
    ShowColour(card, entry);
    // Forget has removed an earlier occurrence, so an id stands in the order once at most.
    _order.push_back(id);
    RefreshKickButtons();
    Layout();
}

void PlayerListUI::SetPlayerColor(int id, int colorIndex) {
    auto it = _list.find(id);
    if (it == _list.end())
        return;
    // Stored even when the card no longer exists; an id that is not listed is ignored.
    it->second.colorIndex = colorIndex;
    if (engine::Node* card = it->second.card.Get())
        ShowColour(*card, it->second);
}

// Finds its nodes by child position, so it depends on the order in which BuildCard creates them.
// The name is rewritten along with the picture because its text is made from the colour index too;
// that is why Entry keeps the plain name.
void PlayerListUI::ShowColour(engine::Node& card, const Entry& entry) {
    engine::Node& picture = *card.Child(2)->Child(0);
    picture.GetComponent<engine::Image>()->color = Palette(entry.colorIndex);
    ColourLabels::Apply(picture, entry.colorIndex);
    if (engine::Text* name = TextOf(card.Child(3)))
        name->text = ColourLabels::Label(entry.name, entry.colorIndex);
}

bool PlayerListUI::MayKick(int id) const {
    match::GameplayManager* gm = match::GameplayManager::i();
    if (!gm || !gm->IsHost)
        return false;
    const match::GamePlayer* player = gm->GetPlayer(id);
    // A number the match does not know counts as another player, so the host may still kick it.
    return !(player && player->IsCurrent);
}

// Sends at most one request while an answer is pending. The entry stays listed here;
// OnPlayerDisconnect removes it if the player leaves.
void PlayerListUI::RemovePlayer(int id) {
    auto it = _list.find(id);
    if (it == _list.end() || it->second.kickPending || !MayKick(id))
        return;
    protocol::PacketHelper::SendKickPlayer(id);
    it->second.kickPending = true;
    RefreshKickButtons();
    // Looks the entry up again by id, because a disconnect during the three seconds erases it and
    // would leave `it` dangling. If the entry is still there, its button becomes clickable again.
    Invoke(kKickAnswerSeconds, [this, id] {
        if (auto found = _list.find(id); found != _list.end()) {
            found->second.kickPending = false;
            RefreshKickButtons();
        }
    });
}

void PlayerListUI::Update() {
    const match::GameplayManager* gm = match::GameplayManager::i();
    // Compares with the state of the last refresh, so the pass over the cards runs on a change of
    // host and not on each update.
    if ((gm && gm->IsHost) != _hostShown)
        RefreshKickButtons();
}

// Sets two things per card: whether the button is shown, from MayKick, and whether it reacts, from
// the pending flag. For a host who is player 1 of 1, 2 and 3, cards 2 and 3 show a button.
// Recording `_hostShown` here is what stops Update from refreshing again.
void PlayerListUI::RefreshKickButtons() {
    const match::GameplayManager* gm = match::GameplayManager::i();
    _hostShown = gm && gm->IsHost;
    for (auto& [id, entry] : _list) {
        engine::Node* card = entry.card.Get();
        if (!card)
            continue;
        engine::Node& kick = *KickButton(*card);
        kick.SetActive(MayKick(id));
        kick.GetComponent<engine::Button>()->interactable = !entry.kickPending;
    }
}

engine::Node* PlayerListUI::Card(int id) const {
    auto it = _list.find(id);
    return it == _list.end() ? nullptr : it->second.card.Get();
}

engine::Node* PlayerListUI::KickButton(engine::Node& card) {
    return card.Child(1)->Child(1);
}

// The event carries just the number, so name and colour come from the match. The player must
// already be registered there when the event fires, or no card is added.
void PlayerListUI::OnPlayerJoin(const core::EventDataPtr& data) {
    auto number = core::EventCast<core::EventDataInt>(data);
    if (!number)
        return;
    match::GameplayManager* gm = match::GameplayManager::i();
    if (const match::GamePlayer* player = gm ? gm->GetPlayer(number->value) : nullptr)
        AddPlayer(player->Number, player->Name, player->ColorIndex);
}

void PlayerListUI::OnPlayerDisconnect(const core::EventDataPtr& data) {
    if (auto left = core::EventCast<core::EventPlayerDisconnectData>(data)) {
        Forget(left->PlayerNumber);
        // Closes the gap: with three cards, when the second leaves, the third moves up from y 118
        // to 174.
        Layout();
    }
}

void PlayerListUI::OnPlayerColorChanged(const core::EventDataPtr& data) {
    if (auto changed = core::EventCast<core::EventPlayerCustomizedData>(data))
        SetPlayerColor(changed->PlayerNumber, changed->ColorIndex);
}

// Destroys the card and drops the id from both containers, but does not reposition the rest;
// callers run Layout afterwards. An unknown id is ignored.
void PlayerListUI::Forget(int id) {
    auto it = _list.find(id);
    if (it == _list.end())
        return;
    if (engine::Node* card = it->second.card.Get())
        card->Destroy();
    _list.erase(it);
    std::erase(_order, id);
}

// Places the cards downwards in join order: 230, 174, 118 and so on. An id whose card node is gone
// still uses up its step.
void PlayerListUI::Layout() {
    float y = kFirstCardY;
    for (int id : _order) {
        if (engine::Node* card = Card(id))
            card->Rect().anchoredPosition = {0, y};
        y -= kCardStep;
    }
}

}  // namespace vexor::hud
