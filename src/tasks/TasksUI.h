#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Node;
class Text;
class Toggle;
}  // namespace vexor::engine

namespace vexor::tasks {

class Pointer;

// The HUD's task list (top left): a title, four rows (a label, a tick and a
// toggle that chooses the row the pointer leads to), the sabotage line, the
// room label and the Agents' progress bar. Rows are 0-based here; the task
// manager's row numbers are 1-based.
class TasksUI final : public engine::Behaviour {
  public:
    static constexpr std::size_t kRows = 4;
    static constexpr double kProgressSeconds = 0.5;

    struct Row {
        engine::Ref<engine::Text> label;
        engine::Ref<engine::Node> tick;
        engine::Ref<engine::Toggle> toggle;
        engine::Ref<engine::Node> target;
    };
    struct Parts {
        std::array<Row, kRows> rows;
        engine::Ref<engine::Text> title;
        engine::Ref<engine::Text> sabotage;  // its parent shows while it has text
        engine::Ref<engine::Text> percentage;
        engine::Ref<engine::Node> progressBar;  // x scale is the progress
        engine::Ref<engine::Text> roomName;
        engine::Ref<Pointer> pointer;
    };

    // The list under `canvas` (a screen canvas), hidden.
    static TasksUI& Build(engine::Node& canvas);

    explicit TasksUI(Parts parts) : _parts(std::move(parts)) {}

    // A Vexor's rows cannot be pressed and it has no pointer.
    bool isVexor = false;
    // Row highlighted (toggle on), -1 for none.
    int CurrectHighlightedTask = -1;

    void SetTaskText(std::size_t row, std::string_view name, bool isLong, int k, int n);
    void SetTaskText(std::string_view title);
    void SetTaskObject(std::size_t row, engine::Node* target);
    void OnTaskClicked(std::size_t row);
    void HighlightTask(std::size_t row);
    // `taskNum` is the 1-based row number.
    void SetTaskDone(int taskNum);
    void SetTaskHighlighting(bool on);
    void SetTaskButtonsEnabled(bool enabled);
    void SetRowsInteractable(bool interactable);
    void SetPointerVisibility(bool visible);
    void SetSabotageText(std::string_view text, Color colour);
    void SetPercentage(int percent);
    void SetRoomName(std::string_view name);

    const Parts& GetParts() const { return _parts; }
    std::string RowText(std::size_t row) const;
    bool RowTicked(std::size_t row) const;

  private:
    bool AnyToggleOn() const;

    Parts _parts;
};

}  // namespace vexor::tasks
