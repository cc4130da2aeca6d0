#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

#include "engine/scene/Ref.h"
#include "tasks/GameTask.h"

namespace vexor::engine {
class Node;
class Text;
}  // namespace vexor::engine

namespace vexor::tasks {

// The rhythm game: diamond and star notes scroll left through four lanes;
// pressing the matching shape while a note crosses the hit zone counts a
// hit, a wrong shape or a note let through is a miss (a sound, no cost).
// Six hits stop the notes and report the task. The left key presses the
// diamond, the right key the star; up and down move a focus between the
// two buttons for the press key.
class RhythmTask final : public GameTask {
  public:
    enum class NoteState : int { Arriving = 0, Pressed = 1, Unpressed = 2 };

    static constexpr std::string_view kPanelFile = "Tasks/RhythmTask";
    static constexpr std::string_view kDiamondNotes = "Tasks/RhythmTask/DiamondNotes";
    static constexpr std::string_view kStarNotes = "Tasks/RhythmTask/StarNotes";
    // The texts the two shape buttons pass: beginnings of the note names.
    static constexpr std::string_view kDiamond = "Diamond";
    static constexpr std::string_view kStar = "Star";
    static constexpr int kLanes = 4;
    static constexpr int kHits = 6;
    static constexpr float kSpacing = 400;
    static constexpr float kRecycleX = -1800;
    static constexpr float kMissX = -960;
    static constexpr float kZoneEndX = -840;
    static constexpr float kSpeed = 300;
    static constexpr float kCorrectVolume = 0.25f;
    static constexpr float kWrongVolume = 0.75f;

    // The panel's node tree under `panel` (its root, as the resource makes it).
    static void BuildPanel(engine::Node& panel);
    // The note templates, each with the "NoteGlow" and "NoteUnpressed" states.
    static void BuildDiamondNote(engine::Node& note);
    static void BuildStarNote(engine::Node& note);

    explicit RhythmTask(std::uint32_t seed = std::random_device{}()) : _random(seed) {}

    void OnNotePressed(std::string_view type);
    void PressFocused();
    void MoveFocus(int step);

    // What a test or a screen reads.
    int Remaining() const { return _remaining; }
    float Speed() const { return _noteSpeed; }
    static constexpr int NoteCount() { return _noteCount; }
    engine::Node* Note(int i) const;
    NoteState StateOf(int i) const { return _states[Index(i)]; }
    std::string_view FocusedType() const { return _focus == 0 ? kDiamond : kStar; }

    float _noteSpeed = 375;

  protected:
    void Reset() override;
    void Update() override;
    void OnDisable() override;

  private:
    static constexpr int _noteCount = 5;
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
    struct Parts;
    void Bind(const Parts& parts);
    void SpawnNote(int i, float x);
    void Miss(int i);
    void UpdateHeader();
    void DestroyNotes();

    std::mt19937 _random;
    std::array<engine::Ref<engine::Node>, kLanes> _spawnPoints;
    std::array<engine::Ref<engine::Node>, _noteCount> _notes;
    std::array<NoteState, _noteCount> _states{};
    engine::Ref<engine::Node> m_SpawnContainer;
    engine::Ref<engine::Text> CountText;
    engine::Ref<engine::Node> HeaderTick;
    engine::Ref<engine::Node> _focusRing;
    int _remaining = kHits;
    int _focus = 0;
    bool _templates = false;
};

}  // namespace vexor::tasks
