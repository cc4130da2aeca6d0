/*
 * Runs a scrolling note game on five note slots that are refilled as long as notes move. Reset
 * fills the slots, Update moves the notes left, replaces those that leave the track and marks late
 * ones as missed, and OnNotePressed judges the note in the hit zone. _notes and _states share one
 * index, and a slot whose note could not be made holds an empty Ref that the loops skip. Positions
 * are x values relative to a lane's spawn point, falling from 0 towards kRecycleX. UpdateHeader
 * turns the last hit into completion.
 */
#include "tasks/RhythmTask.h"

#include <algorithm>
#include <functional>
#include <string>

#include "audio/SoundClips.h"
#include "audio/SoundManager.h"
#include "common/Log.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/UiKit.h"

namespace vexor::tasks {
namespace {

namespace kit = hud::kit;
using Clips = audio::SoundClips;

constexpr Color kDiamondColour{0.25f, 0.85f, 0.95f, 1};
constexpr Color kStarColour{0.99f, 0.55f, 0.8f, 1};
constexpr Color kGlowColour{0.99f, 0.73f, 0, 1};
constexpr Color kMissColour{0.35f, 0.37f, 0.45f, 1};
constexpr Color kLaneColour{0.16f, 0.18f, 0.33f, 1};
constexpr Color kZoneColour{1, 1, 1, 0.22f};
constexpr float kTrackScale = 0.55f;  // 1800 units of travel fit the body
constexpr float kTrackRight = 500;    // where a note's x of 0 sits in the body
constexpr float kLaneSpacing = 150;
constexpr float kNoteSize = 110;

// OnNotePressed and Miss play the two later states by these names, so a rename has to be made
// there too.
engine::AnimatorController NoteAnimations() {
    engine::AnimatorController controller;
    controller.defaultState = "Arrive";
    controller.states = {{"Arrive", 1, true, 1, {}},
                         {"NoteGlow", 0.3f, false, 1, {}},
                         {"NoteUnpressed", 0.3f, false, 1, {}}};
    return controller;
}

void BuildNote(engine::Node& note, std::string_view sprite, Color colour) {
    note.Rect().sizeDelta = {kNoteSize, kNoteSize};
    // The picture is a child of its own so that Update, which finds it by the name "Shape", can
    // hide it while the note node keeps moving.
    engine::Node& shape = kit::Box(note, "Shape", {0, 0}, {kNoteSize, kNoteSize});
    kit::Backdrop(shape, colour).sprite = std::string(sprite);
    shape.GetComponent<engine::Image>()->raycastTarget = false;
    note.AddComponent<engine::Animator>()->SetController(NoteAnimations());
}

void PlayClip(std::string_view clip, float volume) {
    if (auto* sounds = audio::SoundManager::i())
        sounds->PlayEffect(clip, false, volume);
}

engine::Node& ShapeButton(engine::Node& body, std::string_view type, std::string_view sprite,
                          Color colour, Vec2 at) {
    engine::Node& button = kit::Box(body, std::string(type), at, {150, 110});
    kit::Backdrop(button, kLaneColour).sprite = "rounded";
    engine::Node& shape = kit::Box(button, "Shape", {0, 0}, {80, 80});
    kit::Backdrop(shape, colour).sprite = std::string(sprite);
    shape.GetComponent<engine::Image>()->raycastTarget = false;
    return button;
}

}  // namespace

struct RhythmTask::Parts {
    engine::Node* container = nullptr;
    engine::Text* count = nullptr;
    engine::Node* tick = nullptr;
    engine::Node* focus = nullptr;
};

void RhythmTask::BuildDiamondNote(engine::Node& note) {
    BuildNote(note, "rounded", kDiamondColour);
}

void RhythmTask::BuildStarNote(engine::Node& note) {
    BuildNote(note, "circle", kStarColour);
}

void RhythmTask::BuildPanel(engine::Node& panel) {
    panel.Rect().anchorMin = {0, 0};
    panel.Rect().anchorMax = {1, 1};
    panel.Rect().sizeDelta = {0, 0};
    auto& task = *panel.AddComponent<RhythmTask>();
    GameTask::Parts frame = BuildFrame(panel, {1140, 600});
    engine::Node& body = *frame.m_Popup.Get();
    kit::Label(body, "Title", "Hit the notes", {-200, 260}, kit::kBodySize);
    Parts parts;
    parts.count = &kit::Label(body, "CountText", "", {200, 260}, kit::kBodySize);
    // Shares its place with the count text; Reset and UpdateHeader show one and hide the other.
    engine::Node& tick = kit::Box(body, "HeaderTick", {200, 260}, {48, 48});
    kit::Backdrop(tick, {0.2f, 0.78f, 0.35f, 1}).sprite = "circle";
    parts.tick = &tick;

    engine::Node& track = kit::Box(body, "Track", {0, 40}, {0, 0});
    track.SetLocalScale({kTrackScale, kTrackScale, 1});
    for (int lane = 0; lane < kLanes; ++lane) {
        // Centres the four lanes on the track: y is 225, 75, -75 and -225 for lanes 0 to 3. The
        // spawn points below use the same formula and must stay in step with it.
        const float y = kLaneSpacing * (1.5f - static_cast<float>(lane));
        kit::Backdrop(kit::Box(track, "Lane" + std::to_string(lane),
                               {kTrackRight / kTrackScale + kRecycleX / 2, y},
                               {-kRecycleX, kLaneSpacing - 16}),
                      kLaneColour)
            .raycastTarget = false;
    }
    // The middle of the zone is (-960 - 840) / 2 = -900. In the body that is 500 - 900 * 0.55 = 5,
    // and the zone's 120 units show as 66.
    const float zone = (kMissX + kZoneEndX) / 2;
    kit::Backdrop(kit::Box(track, "HitZone", {kTrackRight / kTrackScale + zone, 0},
                           {kZoneEndX - kMissX, kLaneSpacing * kLanes}),
                  kZoneColour)
        .raycastTarget = false;
    // Dividing by the scale cancels the track's own scaling, so a note's x of 0 lands at 500 in
    // the body.
    engine::Node& container =
        kit::Box(track, "SpawnContainer", {kTrackRight / kTrackScale, 0}, {0, 0});
    for (int lane = 0; lane < kLanes; ++lane) {
        kit::Box(container, "Spawn" + std::to_string(lane),
                 {0, kLaneSpacing * (1.5f - static_cast<float>(lane))}, {0, 0});
    }
    parts.container = &container;

    engine::Node& diamond = ShapeButton(body, kDiamond, "rounded", kDiamondColour, {-110, -220});
    // Holds a Ref instead of the task itself, so a press that comes after the task is gone does
    // nothing.
    kit::Bind(*diamond.AddComponent<engine::Button>(), [live = engine::Ref<RhythmTask>(&task)] {
        if (auto* t = live.Get())
            t->OnNotePressed(kDiamond);
    });
    engine::Node& star = ShapeButton(body, kStar, "circle", kStarColour, {110, -220});
    kit::Bind(*star.AddComponent<engine::Button>(), [live = engine::Ref<RhythmTask>(&task)] {
        if (auto* t = live.Get())
            t->OnNotePressed(kStar);
    });
    engine::Node& focus = kit::Box(body, "Focus", {-110, -220}, {170, 130});
    kit::Backdrop(focus, {1, 1, 1, 0.9f}).sprite = "ring";
    focus.GetComponent<engine::Image>()->raycastTarget = false;  // clicks reach the piece below
    parts.focus = &focus;

    // Invisible controls the keys and a gamepad press by name.
    const std::array<std::pair<const char*, std::function<void(RhythmTask&)>>, 5> keys = {
        {{"FocusLeft", [](RhythmTask& t) { t.OnNotePressed(kDiamond); }},
         {"FocusRight", [](RhythmTask& t) { t.OnNotePressed(kStar); }},
         {"FocusUp", [](RhythmTask& t) { t.MoveFocus(-1); }},
         {"FocusDown", [](RhythmTask& t) { t.MoveFocus(1); }},
         {"FocusPress", [](RhythmTask& t) { t.PressFocused(); }}}};
    for (const auto& [name, action] : keys) {
        engine::Node& key = kit::Box(body, name, {0, 0}, {0, 0});
        // The action is copied into the handler because the key table ends with this function.
        kit::Bind(*key.AddComponent<engine::Button>(),
                  [live = engine::Ref<RhythmTask>(&task), action = action] {
                      if (auto* t = live.Get())
                          action(*t);
                  });
    }
    task.SetParts(frame);
    task.Bind(parts);
    panel.SetActive(false);
}

// The container's children are taken by position, so the spawn boxes must be its first children,
// in lane order. If either note template is absent, the error is logged once here and SpawnNote
// makes nothing.
void RhythmTask::Bind(const Parts& parts) {
    m_SpawnContainer = engine::Ref<engine::Node>(parts.container);
    CountText = engine::Ref<engine::Text>(parts.count);
    HeaderTick = engine::Ref<engine::Node>(parts.tick);
    _focusRing = engine::Ref<engine::Node>(parts.focus);
    for (std::size_t lane = 0; lane < _spawnPoints.size(); ++lane)
        _spawnPoints[lane] = engine::Ref<engine::Node>(parts.container->Child(lane));
    engine::Application* app = engine::Application::Current();
    _templates =
        app && app->GetResources().Has(kDiamondNotes) && app->GetResources().Has(kStarNotes);
    if (!_templates)
        Log::Error("tasks", "the rhythm panel has no note templates");
}

engine::Node* RhythmTask::Note(int i) const {
    return i >= 0 && i < _noteCount ? _notes[Index(i)].Get() : nullptr;
}

void RhythmTask::Reset() {
    DestroyNotes();
    _noteSpeed = kSpeed;
    _remaining = kHits;
    // Notes start at 0, 400, 800, 1200 and 1600. At 300 units a second the first enters the hit
    // zone after 2.8 s and leaves it after 3.2 s, and the next follows 1.33 s behind.
    for (int i = 0; i < _noteCount; ++i)
        SpawnNote(i, kSpacing * static_cast<float>(i));
    if (engine::Text* count = CountText.Get())
        count->GetNode().SetActive(true);
    if (engine::Node* tick = HeaderTick.Get())
        tick->SetActive(false);
    _focus = 0;
    UpdateHeader();
}

// Empties the slot first, so a failure on the way leaves no stale note behind; such a slot stays
// empty until the next Reset. Lanes 0 and 1 get diamonds, 2 and 3 stars, so the lane drawn also
// settles the shape to press.
void RhythmTask::SpawnNote(int i, float x) {
    _notes[Index(i)].Reset();
    const int lane = std::uniform_int_distribution<int>(0, kLanes - 1)(_random);
    engine::Node* parent = _spawnPoints[Index(lane)].Get();
    engine::Application* app = engine::Application::Current();
    if (!_templates || !parent || !app)
        return;
    auto note = app->GetResources().Instantiate(lane < 2 ? kDiamondNotes : kStarNotes, parent);
    if (!note)
        return;
    note.value()->SetAnchoredPosition({x, 0});
    _notes[Index(i)] = engine::Ref<engine::Node>(note.value());
    _states[Index(i)] = NoteState::Arriving;
}

void RhythmTask::Update() {
    const float step = _noteSpeed * GetEngine().DeltaTime();
    for (int i = 0; i < _noteCount; ++i) {
        engine::Node* note = Note(i);
        if (!note)
            continue;
        Vec2 at = note->AnchoredPosition();
        at.x -= step;
        note->SetAnchoredPosition(at);
        if (at.x < kRecycleX) {
            // Starting from 0 keeps a new note off the visible track. When the first note leaves,
            // the others stand near -1400, -1000, -600 and -200, so the new one goes to 0 + 400
            // and not to 200. Later a note already near 0 gives the same 400.
            float last = 0;
            for (const auto& other : _notes) {
                if (other.Get())
                    last = std::max(last, other->AnchoredPosition().x);
            }
            note->Destroy();
            SpawnNote(i, last + kSpacing);
            continue;
        }
        // The state check limits a note to one miss, since it goes on scrolling after it is
        // judged.
        if (at.x < kMissX && _states[Index(i)] == NoteState::Arriving)
            Miss(i);
    }
    // Runs after the moves so that a note spawned in this frame is hidden at once. The colour
    // needs no way back to normal, because a slot is refilled with a fresh instance.
    for (int i = 0; i < _noteCount; ++i) {
        engine::Node* note = Note(i);
        engine::Node* shape = note ? note->FindChild("Shape") : nullptr;
        if (!shape)
            continue;
        // Only the track's stretch shows notes; the rest of their way is off it.
        const float x = note->AnchoredPosition().x;
        shape->SetActive(x <= 0 && x >= kRecycleX);
        if (_states[Index(i)] != NoteState::Arriving)
            shape->GetComponent<engine::Image>()->color =
                _states[Index(i)] == NoteState::Pressed ? kGlowColour : kMissColour;
    }
    // These places repeat the two shape buttons' positions in BuildPanel.
    if (engine::Node* focus = _focusRing.Get())
        focus->SetAnchoredPosition({_focus == 0 ? -110.0f : 110.0f, -220});
}

void RhythmTask::Miss(int i) {
    _states[Index(i)] = NoteState::Unpressed;
    if (engine::Node* note = Note(i))
        note->GetComponent<engine::Animator>()->Play("NoteUnpressed");
    PlayClip(Clips::kNoteWrong, kWrongVolume);
}

// Judges at most one note. Notes are at least 400 apart and the zone is 120 wide, so the first one
// found inside is the one meant. A press with no note in the zone costs nothing, and neither does
// a second press on a note already judged.
void RhythmTask::OnNotePressed(std::string_view type) {
    if (_isComplete)
        return;
    for (int i = 0; i < _noteCount; ++i) {
        engine::Node* note = Note(i);
        if (!note)
            continue;
        const float x = note->AnchoredPosition().x;
        if (x <= kMissX || x >= kZoneEndX)
            continue;
        if (_states[Index(i)] != NoteState::Arriving)
            return;
        // Each string starts with an empty one, so without the first test an empty type would
        // count as a hit.
        if (!type.empty() && note->Name().starts_with(type)) {
            note->GetComponent<engine::Animator>()->Play("NoteGlow");
            _states[Index(i)] = NoteState::Pressed;
            _remaining -= 1;
            UpdateHeader();
            PlayClip(Clips::kNoteCorrect, kCorrectVolume);
        } else {
            Miss(i);
        }
        return;
    }
}

// While hits remain this just writes the number. At zero it swaps the count for the tick and, once
// per game, sets the speed to 0 to freeze the notes and reports the task. _isComplete is set
// before the report, so a repeated call stops short of it.
void RhythmTask::UpdateHeader() {
    engine::Text* count = CountText.Get();
    if (_remaining > 0) {
        if (count)
            count->text = std::to_string(_remaining);
        return;
    }
    if (engine::Node* tick = HeaderTick.Get())
        tick->SetActive(true);
    if (count)
        count->GetNode().SetActive(false);
    if (_isComplete)
        return;
    _isComplete = true;
    _noteSpeed = 0;
    OnTaskCompleted();
}

// Stops at either end instead of wrapping round: 0 is the diamond, 1 the star.
void RhythmTask::MoveFocus(int step) {
    _focus = std::clamp(_focus + step, 0, 1);
}

void RhythmTask::PressFocused() {
    OnNotePressed(FocusedType());
}

void RhythmTask::OnDisable() {
    DestroyNotes();
}

void RhythmTask::DestroyNotes() {
    for (auto& note : _notes) {
        if (engine::Node* n = note.Get())
            n->Destroy();
        note.Reset();
    }
}

}  // namespace vexor::tasks
