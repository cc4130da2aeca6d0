/*
 * Builds the role reveal and the match result as one node tree, then runs it as a short sequence.
 * Show picks one of four views from the two static view fields, fills its captions and avatar
 * slots from the match's players, and starts the entry. The reveal then waits in a routine and
 * plays the exit, whose clip event hides the node and dispatches the closed event. The result
 * instead waits for its own entry event, which unlocks the tap that loads the menu. The animator's
 * clips carry the timing and the events, while tweens do the visible movement.
 */
#include "hud/GameStartEndUI.h"

#include <algorithm>
#include <string>

#include "core/Constants.h"
#include "core/Ease.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/scene/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/AvatarHelper.h"
#include "hud/AvatarLooks.h"
#include "hud/ColourLabels.h"
#include "hud/UiKit.h"
#include "match/GameplayManager.h"

namespace vexor::hud {

namespace {

using MainView = GameStartEndUI::MainView;
using SubView = GameStartEndUI::SubView;
using match::GamePlayer;
using match::GameplayManager;

// Returned by value, so a range loop over Players() keeps the list alive while it runs. Without a
// manager the list is empty and every avatar slot ends up hidden.
std::vector<GamePlayer> Players() {
    const GameplayManager* gm = GameplayManager::i();
    return gm ? gm->GetPlayers() : std::vector<GamePlayer>{};
}

// The state and event names are shared by the clips, which declare them, and by PlayExit and
// OnAnimationEvent, which match them as text.
constexpr std::string_view kExitState = "GameStartEndUIExit";
constexpr std::string_view kExitEvent = "onExitAnimationEnd";
constexpr std::string_view kEndEntryEvent = "OnGameEndAnimationComplete";
constexpr float kEntrySeconds = 0.6f;
// Twice the visible entry: the view has settled after 0.6 seconds, but a tap counts only after
// 1.2.
constexpr float kEndEntrySeconds = 1.2f;
constexpr float kExitSeconds = 0.5f;
constexpr float kRiseDistance = 80;

// Above the game's HUD, below the popups.
constexpr int kSortingOrder = 900;
constexpr Vec2 kSlotSize{150, 190};
constexpr Vec2 kLayerSize{110, 110};
constexpr Vec2 kPetSize{64, 64};
constexpr Vec2 kPetOffset{82, -70};
// Less than a slot's width of 150, so neighbours overlap, by 38 units before scaling.
constexpr float kSlotSpacing = 112;
// A name label hangs from the top of its slot, so these land under the feet.
constexpr Vec2 kStartNamePosition{0, -215};
constexpr Vec2 kVexorEndNamePosition{0, -200};
constexpr Vec2 kCrewEndNamePosition{0, -250};

constexpr Color kAgentColour{0.55f, 0.85f, 1, 1};
constexpr Color kVexorColour{1, 0.25f, 0.25f, 1};

// Clips and PlayEntry both take the name from here, so they always agree: GameEnd with Vexor gives
// "GameEndVexorEntry".
std::string StateName(MainView main, SubView sub) {
    return std::string(main == MainView::GameStart ? "GameStart" : "GameEnd") +
           (sub == SubView::Vexor ? "Vexor" : "Crew") + "Entry";
}

// Four entry states and one exit. The result's entries last longer and fire an event at their very
// end, which unlocks the tap; the reveal's entries fire none, because LoadGame times that screen.
engine::AnimatorController Clips() {
    engine::AnimatorController clips;
    for (MainView main : {MainView::GameStart, MainView::GameEnd})
        for (SubView sub : {SubView::Crew, SubView::Vexor}) {
            engine::AnimatorState state{StateName(main, sub), kEntrySeconds, false, 1, {}};
            if (main == MainView::GameEnd) {
                state.length = kEndEntrySeconds;
                state.events.push_back({kEndEntrySeconds, std::string(kEndEntryEvent)});
            }
            clips.states.push_back(std::move(state));
        }
    clips.states.push_back({std::string(kExitState),
                            kExitSeconds,
                            false,
                            1,
                            {{kExitSeconds, std::string(kExitEvent)}}});
    // This state has no events, so nothing is triggered if it runs before Show picks another.
    clips.defaultState = StateName(MainView::GameStart, SubView::Crew);
    return clips;
}

// Slot n of kSlotCount: the last in the middle at the front, the others
// alternately to its right and left, smaller the farther out. Earlier
// children draw first, so the nearer ones stand in front.
void PlaceSlot(engine::Node& slot, std::size_t index) {
    // Rank counts back from the last slot. Index 9 is rank 0, at x 0 and full scale; index 8 is
    // rank 1, step 1, at x 112, y 14 and scale 0.93; index 7 is rank 2, also step 1, at x -112.
    // Index 0 is rank 9, step 5, at x 560, y 70 and scale 0.65.
    const int rank = static_cast<int>(GameStartEndUI::kSlotCount - 1 - index);
    const int step = (rank + 1) / 2;
    const float side = rank % 2 == 1 ? 1.0f : -1.0f;
    slot.Rect().anchoredPosition = {side * static_cast<float>(step) * kSlotSpacing,
                                    static_cast<float>(step) * 14.0f};
    const float scale = 1.0f - 0.07f * static_cast<float>(step);
    slot.SetLocalScale({scale, scale, 1});
}

// The child names are looked up later by the dressing functions, and the order of creation is the
// first drawing order. Hat, Pet and Pattern are added only when a player needs them.
void BuildSlot(engine::Node& avatars, std::size_t index) {
    using namespace kit;
    engine::Node& slot = Box(avatars, "Avatar" + std::to_string(index), {}, kSlotSize);
    Backdrop(slot, core::Game::Constants::CharacterColors[0]).sprite = AvatarHelper::kNormalSprite;
    slot.AddComponent<AvatarHelper>();
    // Fully transparent and no touch target. SetHatOnAvatar copies its rectangle and layer for the
    // hat, and makes no hat without it.
    Backdrop(Box(slot, "Body", {}, kLayerSize), {1, 1, 1, 0}).raycastTarget = false;
    slot.CreateChild("Mask");
    auto& name = Label(slot, "Name", "", kStartNamePosition, kSmallSize).GetNode().Rect();
    name.sizeDelta = {150, 50};
    // Both anchors on the top edge, so the start position of -215 lies 25 units below the bottom
    // of a slot 190 high.
    name.anchorMin = name.anchorMax = {0.5f, 1};
    slot.CreateChild("Gloves");
    PlaceSlot(slot, index);
}

// The paths made here, such as "Canvas/Label2" and "Canvas/Avatars", are looked up as text by Show
// and SetStartCaptions, so a rename must reach both. The inner canvas lets the entry and exit move
// the content while the view itself stays put.
void BuildView(engine::Node& parent, std::string name, std::string_view title, Color titleColour,
               bool start) {
    using namespace kit;
    engine::Node& view = Stretch(parent, std::move(name));
    engine::Node& canvas = Stretch(view, "Canvas");
    Label(canvas, "Label1", title, {0, 250}, 64, titleColour).GetNode().Rect().sizeDelta = {900,
                                                                                            120};
    Label(canvas, "Label2", "", {0, 170}, kBodySize).GetNode().Rect().sizeDelta = {900, 60};
    // SetStartCaptions fills this line for the crew reveal; in the vexor reveal it stays empty.
    if (start)
        Label(canvas, "Label2_1", "", {0, 130}, kBodySize, kVexorColour)
            .GetNode()
            .Rect()
            .sizeDelta = {900, 60};
    engine::Node& avatars = Box(canvas, "Avatars", {0, -40}, {1200, 260});
    for (std::size_t i = 0; i < GameStartEndUI::kSlotCount; ++i)
        BuildSlot(avatars, i);
}

engine::Text* TextAt(engine::Node& view, std::string_view path) {
    engine::Node* node = view.Find(path);
    return node ? node->GetComponent<engine::Text>() : nullptr;
}

// An unknown path is skipped silently, so a misspelt one shows up as a caption that never changes.
void SetText(engine::Node& view, std::string_view path, std::string text) {
    if (engine::Text* label = TextAt(view, path))
        label->text = std::move(text);
}

// The slot as a fresh living avatar of `player`'s colour, without hat or pet.
void ResetSlot(engine::Node& slot, const GamePlayer& player) {
    // Slots are reused from one Show to the next, and HideFrom may have switched this one off. The
    // reset must come before the ghost, hat and pet steps, or it would undo them.
    slot.SetActive(true);
    // The remainder wraps a large index: one equal to the palette's size gives the first colour.
    // ColourLabels does not wrap, and leaves out name and pattern from index 12 on.
    if (auto* picture = slot.GetComponent<engine::Image>())
        picture->color =
            core::Game::Constants::CharacterColors[player.ColorIndex %
                                                   core::Game::Constants::CharacterColors.size()];
    auto* helper = slot.GetComponent<AvatarHelper>();
    if (helper) {
        helper->ToHuman();
        helper->ShowHat(false);
        helper->ShowPet(false);
        // The helper just gets the numbers here; the pictures come from SetHatOnAvatar and
        // SetPetOnAvatar, which the callers run afterwards for numbers above 0.
        helper->HatNumber = player.HatNumber;
        helper->PetNumber = player.PetNumber;
    }
}

void SetName(engine::Node& slot, const GamePlayer& player, std::string text, Vec2 position) {
    engine::Node* name = slot.FindChild("Name");
    if (!name)
        return;
    // The slots are built with the reveal's label position, so the end views move theirs here.
    name->Rect().anchoredPosition = position;
    // With the colour switch on, "3.Guest" in colour 0 becomes "3.Guest (Red)".
    if (auto* label = name->GetComponent<engine::Text>())
        label->text = ColourLabels::Label(text, player.ColorIndex);
}

// A dead winner is a ghost without a hat; a living one wears its hat (in
// the crew view behind the gloves, in front of the rest).
void DressEndSlot(engine::Node& slot, const GamePlayer& player, bool vexorView) {
    auto* helper = slot.GetComponent<AvatarHelper>();
    if (player.Dead && helper) {
        helper->ToGhost();
    } else if (player.HatNumber > 0) {
        SetHatOnAvatar(slot, player.HatNumber, false);
        if (!vexorView) {
            if (engine::Node* gloves = slot.FindChild("Gloves"))
                gloves->SetAsLastSibling();
            // Mask is moved second, so it ends up before Hat, and both before the rest. Apply,
            // further down, then puts Pattern ahead of them.
            for (std::string_view layer : {"Hat", "Mask"})
                if (engine::Node* node = slot.FindChild(layer))
                    node->SetAsFirstSibling();
        }
    }
    // Outside the branches above, so a ghost keeps its pet although it loses its hat.
    if (player.PetNumber > 0)
        SetPetOnAvatar(slot, player.PetNumber);
    // Apply activates the pattern whenever the switch is on, so hiding it for a ghost has to come
    // after.
    ColourLabels::Apply(slot, player.ColorIndex, ColourLabels::Shape::Avatar);
    // A ghost's outline is not the body's: its colour name says it.
    if (engine::Node* pattern = slot.FindChild("Pattern"); pattern && player.Dead)
        pattern->SetActive(false);
}

// Slots are filled from the last child backwards, so the unused ones are at the start: with 10
// slots and 4 players, children 0 to 5 are hidden.
void HideFrom(engine::Node& avatars, std::size_t used) {
    const std::size_t count = avatars.ChildCount();
    // A sum, because the values are unsigned: count - used would wrap to a huge bound if used were
    // ever the larger, while this form ends the loop at once.
    for (std::size_t i = 0; i + used < count; ++i)
        avatars.Child(i)->SetActive(false);
}

}  // namespace

// Reasons 1 and 5 read differently for the two sides; the other known reasons give the same text
// whichever view asks.
std::optional<std::string_view> GameStartEndUI::EndCaption(SubView view, int reason) {
    const bool vexors = view == SubView::Vexor;
    switch (reason) {
        case 1:
            return vexors ? "AGENT WAS EJECTED!" : "CONTAINED VEXOR!";
        case 2:
            return "COMPLETED ALL THE TASKS!";
        case 3:
            return "TOO MANY DEAD AGENTS!";
        case 4:
            return "VEXOR HAS DISCONNECTED!";
        case 5:
            return vexors ? "AGENT HAS DISCONNECTED!" : "COMPLETED ALL THE TASKS!";
        case 6:
            return "SABOTAGED!";
        default:
            return std::nullopt;
    }
}

void GameStartEndUI::BuildPrefab(engine::Node& root) {
    using namespace kit;
    // Anchors on opposite corners with a zero size delta make the root fill its parent at any
    // size.
    root.Rect().anchorMin = {0, 0};
    root.Rect().anchorMax = {1, 1};
    root.Rect().sizeDelta = {0, 0};
    root.SetLayer(root.GetEngine().NameToLayer("UI"));
    auto* canvas = root.AddComponent<engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;
    canvas->overrideSorting = true;
    Backdrop(root, kScreenColour);
    engine::Node& start = Stretch(root, "GameStart");
    BuildView(start, "Crew", "Agent", kAgentColour, true);
    BuildView(start, "Vexor", "Vexor", kVexorColour, true);
    // Fixed text, so it is set once here. The crew's line depends on the number of vexors and is
    // written at each Show.
    SetText(*start.FindChild("Vexor"), "Canvas/Label2", "Sabotage and eliminate the Agents");
    engine::Node& end = Stretch(root, "GameEnd");
    BuildView(end, "Crew", "Agents Win", kAgentColour, false);
    BuildView(end, "Vexor", "Vexors Win", kVexorColour, false);
    root.AddComponent<engine::Animator>()->SetController(Clips());
    // Awake looks up both groups, the animator and the backdrop a single time, so all of them are
    // made before this component is added.
    auto& screen = *root.AddComponent<GameStartEndUI>();
    // The button can stay bound throughout, because the handler itself rejects presses on the
    // reveal and before the result's entry is over.
    Bind(*root.AddComponent<engine::Button>(),
         Handler(screen, &GameStartEndUI::OnClickGameEndScreen));
    // Return, the use keys and the pad's A leave the end screen as a tap does.
    Bind(*Box(root, "FocusPress", {0, 0}, {0, 0}).AddComponent<engine::Button>(),
         Handler(screen, &GameStartEndUI::OnClickGameEndScreen));
    root.SetActive(false);
}

void GameStartEndUI::Awake() {
    engine::Node& node = GetNode();
    m_GameStart = node.FindChild("GameStart");
    m_GameEnd = node.FindChild("GameEnd");
    m_Animator = node.GetComponent<engine::Animator>();
    _backdrop = node.GetComponent<engine::Image>();
    // The callback goes through a Ref instead of a bare this, and drops the event when the Ref no
    // longer yields a screen.
    if (engine::Animator* animator = m_Animator.Get())
        animator->onEvent.Add([live = engine::Ref<GameStartEndUI>(this)](std::string_view name) {
            if (GameStartEndUI* screen = live.Get())
                screen->OnAnimationEvent(name);
        });
}

// These are static, and Show, PlayEntry, PlayExit and the tap handler each read them when they
// run. A change should therefore be followed by Show at once, so that the nodes on screen match
// the fields.
void GameStartEndUI::SetView(MainView main, SubView sub) {
    UIMainView = main;
    UISubView = sub;
}

void GameStartEndUI::Show() {
    // First: a screen made under an inactive parent wakes (Awake) here.
    GetNode().SetActive(true);
    engine::Node* start = m_GameStart.Get();
    engine::Node* end = m_GameEnd.Get();
    if (!start || !end)
        return;
    // A reveal may still be waiting when Show runs again. Stopping its routine keeps the old wait
    // from playing the exit over the new view.
    StopRoutine(_loadGame);
    const bool starting = UIMainView == MainView::GameStart;
    start->SetActive(starting);
    end->SetActive(!starting);
    engine::Node& main = starting ? *start : *end;
    // Looked up at each Show, since both main groups have children with these names. The entry,
    // the exit and its cleanup all work on the pair last stored here.
    m_CrewView = main.FindChild("Crew");
    m_VexorView = main.FindChild("Vexor");
    engine::Node* shown = UISubView == SubView::Vexor ? m_VexorView.Get() : m_CrewView.Get();
    engine::Node* other = UISubView == SubView::Vexor ? m_CrewView.Get() : m_VexorView.Get();
    if (!shown)
        return;
    if (starting && UISubView == SubView::Crew)
        SetStartCaptions(*shown);
    if (!starting) {
        // Locks the tap again until this entry's own event arrives.
        m_GameEndAnimationEnded = false;
        const GameplayManager* gm = GameplayManager::i();
        // Without end data the reason is 0, for which EndCaption has no text, so the label keeps
        // what it had.
        const int reason = gm && gm->GameEndData ? gm->GameEndData->Reason : 0;
        if (auto caption = EndCaption(UISubView, reason))
            SetText(*shown, "Canvas/Label2", std::string(*caption));
    }
    shown->SetActive(true);
    if (other)
        other->SetActive(false);
    if (engine::Node* avatars = shown->Find("Canvas/Avatars"))
        starting ? setAvatars(*avatars) : setAvatarsGameEnd(*avatars);
    // Needs the view references stored above to find the canvas it moves.
    PlayEntry();
    if (starting)
        _loadGame = StartRoutine(LoadGame());
}

// The two labels read as one sentence, "There are" above "2 Vexors". Any count below 2, and the
// absence of a manager, gives "There is" above "1 Vexor".
void GameStartEndUI::SetStartCaptions(engine::Node& view) const {
    const GameplayManager* gm = GameplayManager::i();
    const int vexors = gm ? gm->GameSettings.NumVexors : 1;
    SetText(view, "Canvas/Label2_1", vexors < 2 ? "1 Vexor" : std::to_string(vexors) + " Vexors");
    SetText(view, "Canvas/Label2", vexors < 2 ? "There is" : "There are");
}

engine::Routine GameStartEndUI::LoadGame() {
    co_await engine::Wait(kStartSeconds);
    // The match may have finished during the wait; the exit is then left out, so that it cannot
    // close the result. Without a manager it does play.
    const GameplayManager* gm = GameplayManager::i();
    if (!(gm && gm->GetState() == GameplayManager::State::Finished))
        PlayExit();
}

void GameStartEndUI::PlayEntry() {
    const std::string state = StateName(UIMainView, UISubView);
    if (engine::Animator* animator = m_Animator.Get())
        animator->Play(state);
    // The clip's look: the backdrop fades in, the view rises into place.
    auto& tweens = engine::Tweens::Of(GetEngine());
    if (engine::Image* backdrop = _backdrop.Get()) {
        // A fade left over from an exit would go on changing the alpha, so it is killed before the
        // start value is set. The canvas below is treated alike for its movement.
        tweens.Kill(*backdrop);
        backdrop->SetAlpha(0);
        // Opaque after 0.3 seconds, half-way through the rise of the view.
        tweens.Fade(*backdrop, 1, kEntrySeconds / 2);
    }
    engine::Node* view = UISubView == SubView::Vexor ? m_VexorView.Get() : m_CrewView.Get();
    if (engine::Node* canvas = view ? view->FindChild("Canvas") : nullptr) {
        tweens.Kill(*canvas);
        canvas->Rect().anchoredPosition = {0, -kRiseDistance};
        tweens.AnchorMove(*canvas, {0, 0}, kEntrySeconds).SetEase(&core::Utils::Ease::CubicOut);
    }
}

// The clip and both tweens last the same 0.5 seconds. It is the clip's event at the end, not the
// tweens, that leads to onExitAnimationEnd and closes the screen.
void GameStartEndUI::PlayExit() {
    if (engine::Animator* animator = m_Animator.Get())
        animator->Play(kExitState);
    auto& tweens = engine::Tweens::Of(GetEngine());
    if (engine::Image* backdrop = _backdrop.Get())
        tweens.Fade(*backdrop, 0, kExitSeconds);
    engine::Node* view = UISubView == SubView::Vexor ? m_VexorView.Get() : m_CrewView.Get();
    if (engine::Node* canvas = view ? view->FindChild("Canvas") : nullptr)
        tweens.AnchorMove(*canvas, {0, -1000}, kExitSeconds).SetEase(&core::Utils::Ease::CubicIn);
}

void GameStartEndUI::OnAnimationEvent(std::string_view name) {
    if (name == kExitEvent)
        onExitAnimationEnd();
    else if (name == kEndEntryEvent)
        OnGameEndAnimationComplete();
}

void GameStartEndUI::onExitAnimationEnd() {
    GetNode().SetActive(false);
    auto& tweens = engine::Tweens::Of(GetEngine());
    // Puts back what the exit faded and moved, so the next Show starts from rest. Killing comes
    // first, since a tween with a step left would overwrite the restored value.
    if (engine::Image* backdrop = _backdrop.Get()) {
        tweens.Kill(*backdrop);
        backdrop->SetAlpha(1);
    }
    // Both views are restored, whichever moved, because UISubView may have changed since the exit
    // began.
    for (engine::Node* view : {m_CrewView.Get(), m_VexorView.Get()})
        if (engine::Node* canvas = view ? view->FindChild("Canvas") : nullptr) {
            tweens.Kill(*canvas);
            canvas->Rect().anchoredPosition = {0, 0};
        }
    // Last, so a listener that shows the screen again at once finds it hidden and restored, and
    // none of the steps above can undo its work.
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(core::EventNames::GameStartEndUIClosed);
}

void GameStartEndUI::OnGameEndAnimationComplete() {
    m_GameEndAnimationEnded = true;
}

void GameStartEndUI::OnClickGameEndScreen() {
    if (UIMainView != MainView::GameEnd || !m_GameEndAnimationEnded)
        return;
    if (engine::Application* app = engine::Application::Current())
        app->Scenes().Load("MainMenu");
}

void GameStartEndUI::setAvatars(engine::Node& avatars) const {
    const bool vexorView = UISubView == SubView::Vexor;
    std::vector<GamePlayer> shown;
    // The crew reveal lists every player, vexors included, and so does not tell who they are; the
    // vexor reveal lists the vexors alone.
    for (const GamePlayer& player : Players())
        if (!vexorView || player.Vexor)
            shown.push_back(player);
    // The local player first, so it takes the last slot.
    std::stable_partition(shown.begin(), shown.end(),
                          [](const GamePlayer& p) { return p.IsCurrent; });
    // With more players than slots, those at the end of the list get none. The local player, now
    // at the front, is kept.
    const std::size_t count = avatars.ChildCount();
    const std::size_t used = std::min(count, shown.size());
    for (std::size_t i = 0; i < used; ++i) {
        const GamePlayer& player = shown[i];
        // List position 0 takes child 9 of 10, the front middle; position 1 takes child 8, to its
        // right, and so on outward.
        engine::Node& slot = *avatars.Child(count - 1 - i);
        ResetSlot(slot, player);
        SetName(slot, player, player.Name, kStartNamePosition);
        if (player.HatNumber > 0)
            SetHatOnAvatar(slot, player.HatNumber, true);
        if (player.PetNumber > 0)
            SetPetOnAvatar(slot, player.PetNumber);
        // After the hat, whose reordering would otherwise leave other children in front of the
        // pattern in the list.
        ColourLabels::Apply(slot, player.ColorIndex, ColourLabels::Shape::Avatar);
    }
    HideFrom(avatars, used);
}

void GameStartEndUI::setAvatarsGameEnd(engine::Node& avatars) const {
    const bool vexorView = UISubView == SubView::Vexor;
    std::vector<GamePlayer> shown;
    // Strictly one side: the crew view leaves out the vexors here, although the crew reveal
    // includes them.
    for (const GamePlayer& player : Players())
        if (player.Vexor == vexorView)
            shown.push_back(player);
    // A winning local player not in the last slot changes places with the
    // one there, and shows its name alone.
    auto local =
        std::find_if(shown.begin(), shown.end(), [](const GamePlayer& p) { return p.IsCurrent; });
    // With winners A, B and L, where L is local, the swap gives L, B, A: B keeps its place and A
    // takes the third. If L is already first, nothing moves and its label keeps the number, as in
    // "4.Guest".
    const bool moved = local != shown.end() && local != shown.begin();
    if (moved)
        std::iter_swap(shown.begin(), local);
    const std::size_t count = avatars.ChildCount();
    const std::size_t used = std::min(count, shown.size());
    for (std::size_t i = 0; i < used; ++i) {
        const GamePlayer& player = shown[i];
        engine::Node& slot = *avatars.Child(count - 1 - i);
        ResetSlot(slot, player);
        // Position 0 is the front slot, where the swap has just put the local player.
        const bool nameAlone = moved && i == 0;
        SetName(slot, player,
                nameAlone ? player.Name : std::to_string(player.Number) + "." + player.Name,
                vexorView ? kVexorEndNamePosition : kCrewEndNamePosition);
        DressEndSlot(slot, player, vexorView);
    }
    HideFrom(avatars, used);
}

void SetHatOnAvatar(engine::Node& avatar, int hatNumber, bool changeChildIndex) {
    const AvatarLooks* looks = AvatarLooks::Current();
    engine::Node* body = avatar.FindChild("Body");
    // Number 0 means no hat. Nothing is changed then, so a caller that reuses an avatar hides the
    // earlier hat itself, as ResetSlot does through the helper.
    if (!body || hatNumber < 1)
        return;
    engine::Node* hat = avatar.FindChild("Hat");
    if (!hat) {
        hat = avatar.CreateChild("Hat");
        hat->SetLayer(body->Layer());
        hat->AddComponent<engine::Image>()->raycastTarget = false;
    }
    // Starts again from the body's rectangle on each call; the placement below then replaces the
    // position alone.
    hat->Rect() = body->Rect();
    // Hat numbers count from 1 and the looks from 0, so hat 1 is entry 0. Without looks the hat
    // node is still made, with a default placement and an empty sprite name, whereas
    // SetPetOnAvatar returns early.
    const HatPlacement placement =
        looks ? looks->GetScreenTransformForHat(hatNumber - 1) : HatPlacement{};
    auto* image = hat->GetComponent<engine::Image>();
    image->sprite = looks ? looks->GetSpriteForHat(hatNumber - 1) : std::string();
    image->color = {1, 1, 1, 1};
    hat->Rect().anchoredPosition = {placement.X, placement.Y};
    hat->SetLocalScale({-placement.Scale, placement.Scale, 1});
    hat->SetActive(true);
    // With children Body, Mask, Name, Gloves and a new Hat, the first move gives Hat, Body, Mask,
    // Name, Gloves; index 2 is then Mask, which goes to the front. A later call that starts from
    // Pattern, Mask, Hat, Body picks Mask again. With fewer than three children there is no index
    // 2 to move.
    if (changeChildIndex) {
        hat->SetAsFirstSibling();
        if (avatar.ChildCount() > 2)
            avatar.Child(2)->SetAsFirstSibling();
    }
}

void SetPetOnAvatar(engine::Node& avatar, int petNumber) {
    const AvatarLooks* looks = AvatarLooks::Current();
    if (!looks || petNumber < 1)
        return;
    engine::Node* pet = avatar.FindChild("Pet");
    if (!pet) {
        pet = &kit::Box(avatar, "Pet", kPetOffset, kPetSize);
        pet->SetLayer(avatar.Layer());
        pet->AddComponent<engine::Image>()->raycastTarget = false;
    }
    auto* image = pet->GetComponent<engine::Image>();
    image->sprite = looks->GetSpriteForPet(petNumber - 1);
    image->color = {1, 1, 1, 1};
    const Vec3 scale = avatar.LocalScale();
    // The pet is a child, so this multiplies with the avatar's own scale: in a slot at 0.93 the
    // pet appears at about 0.86. The absolute value keeps a mirrored avatar from flipping its pet
    // a second time.
    pet->SetLocalScale({std::abs(scale.x), scale.y, 1});
    pet->SetActive(true);
}

}  // namespace vexor::hud
