/*
 * Builds the task list's node tree and keeps it in step with the tasks. Build creates the nodes,
 * gathers Refs to them in Parts and wires each row's toggle to OnTaskClicked; the setters then
 * write through those Refs and skip a widget that is gone. The chosen row is held twice, as a
 * toggle that is on and as CurrectHighlightedTask, and SetPointerVisibility reads both to decide
 * where the pointer leads. A shown tick marks a finished row, and RowTicked reads that state back
 * from the node itself.
 */
#include "tasks/TasksUI.h"

#include <string>

#include "engine/anim/Tween.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "hud/UiKit.h"
#include "match/World.h"
#include "tasks/Pointer.h"

namespace vexor::tasks {
namespace {

namespace kit = hud::kit;

constexpr Color kTickColour{0.3f, 0.85f, 0.4f, 1};
constexpr Color kBarBackColour{0.05f, 0.06f, 0.12f, 0.85f};
constexpr float kWidth = 380;
constexpr float kRowHeight = 40;

// A node pinned to the top left of its parent, placed from that corner
// (x right, y down).
engine::Node& TopLeft(engine::Node& parent, std::string name, Vec2 at, Vec2 size) {
    engine::Node& node = *parent.CreateChild(std::move(name));
    // Both anchors sit on one point, so sizeDelta is the node's full size and does not depend on
    // the parent's.
    node.Rect().anchorMin = node.Rect().anchorMax = {0, 1};
    node.Rect().pivot = {0, 1};
    // The layout's y axis points up, so the downward offset is negated: {24, 22} becomes {24,
    // -22}.
    node.Rect().anchoredPosition = {at.x, -at.y};
    node.Rect().sizeDelta = size;
    return node;
}

engine::Text& LeftText(engine::Node& node, std::string_view text, float size) {
    auto& label = *node.AddComponent<engine::Text>();
    label.text = std::string(text);
    label.fontSize = size;
    label.color = kit::kTextColour;
    return label;
}

}  // namespace

TasksUI& TasksUI::Build(engine::Node& canvas) {
    engine::Node& root = TopLeft(canvas, "TasksUI", {24, 22}, {kWidth, 330});
    Parts parts;
    // The progress bar first, as the look puts it above the list.
    engine::Node& bar = TopLeft(root, "ProgressBar", {0, 0}, {kWidth, 30});
    kit::Backdrop(bar, kBarBackColour);
    engine::Node& fill = TopLeft(bar, "Fill", {0, 0}, {kWidth, 30});
    kit::Backdrop(fill, kTickColour);
    // The bar is empty at x scale 0. Its pivot is on the left edge, so a growing scale extends it
    // to the right only.
    fill.SetLocalScale({0, 1, 1});
    parts.progressBar = engine::Ref<engine::Node>(&fill);
    engine::Node& percent = TopLeft(bar, "Percentage", {kWidth - 70, 0}, {70, 30});
    parts.percentage = engine::Ref<engine::Text>(&LeftText(percent, "0%", kit::kSmallSize));

    engine::Node& list = TopLeft(root, "List", {0, 40}, {kWidth, 60 + kRowHeight * kRows});
    kit::Backdrop(list, {kit::kPanelColour.r, kit::kPanelColour.g, kit::kPanelColour.b, 0.85f});
    engine::Node& title = TopLeft(list, "Title", {14, 6}, {kWidth - 28, 34});
    parts.title = engine::Ref<engine::Text>(&LeftText(title, "YOUR TASKS", kit::kBodySize * 0.8f));
    for (std::size_t i = 0; i < kRows; ++i) {
        // Rows start below the title at 44, 84, 124 and 164. The last ends at 200, inside the
        // list's height of 60 + 40 * 4 = 220.
        const float y = 44 + kRowHeight * static_cast<float>(i);
        engine::Node& row =
            TopLeft(list, "Row" + std::to_string(i + 1), {10, y}, {kWidth - 20, kRowHeight - 4});
        auto& toggle = *row.AddComponent<engine::Toggle>();
        engine::Node& label = TopLeft(row, "Label", {34, 4}, {kWidth - 64, kRowHeight - 8});
        engine::Node& tick = TopLeft(row, "Tick", {kWidth - 50, 9}, {18, 18});
        kit::Backdrop(tick, kTickColour).sprite = "circle";
        tick.SetActive(false);
        row.SetActive(false);  // until a task is listed on it
        parts.rows[i] = {engine::Ref<engine::Text>(&LeftText(label, "", kit::kSmallSize)),
                         engine::Ref<engine::Node>(&tick),
                         engine::Ref<engine::Toggle>(&toggle),
                         {}};
    }
    // The list ends at 40 + 220 = 260, so this line at 110 + 160 = 270 leaves a gap of 10 under
    // it.
    engine::Node& sabotageLine =
        TopLeft(root, "Sabotage", {0, 110 + kRowHeight * kRows}, {kWidth, 34});
    kit::Backdrop(sabotageLine,
                  {kit::kPanelColour.r, kit::kPanelColour.g, kit::kPanelColour.b, 0.85f});
    engine::Node& sabotageText = TopLeft(sabotageLine, "Text", {14, 4}, {kWidth - 28, 28});
    parts.sabotage = engine::Ref<engine::Text>(&LeftText(sabotageText, "", kit::kSmallSize));
    sabotageLine.SetActive(false);
    engine::Node& room = TopLeft(root, "RoomName", {0, 150 + kRowHeight * kRows}, {kWidth, 30});
    parts.roomName = engine::Ref<engine::Text>(&LeftText(room, "", kit::kSmallSize));

    // The pointer hangs under the canvas, not under the list's root, so hiding the root does not
    // hide the pointer with it.
    parts.pointer =
        engine::Ref<Pointer>(&Pointer::Build(canvas, "TaskPointer", kit::kAccentColour));

    // Parts is moved into the component here, so the loop below must reach the toggles through
    // ui._parts and not through the local.
    TasksUI& ui = *root.AddComponent<TasksUI>(std::move(parts));
    for (std::size_t i = 0; i < kRows; ++i) {
        // The callback holds a Ref, so a toggle that fires after the list is gone does nothing.
        // Only switching on chooses a row; switching off is ignored.
        ui._parts.rows[i].toggle.Get()->onValueChanged.Add(
            [live = engine::Ref<TasksUI>(&ui), i](bool on) {
                if (TasksUI* list = live.Get(); list && on)
                    list->OnTaskClicked(i);
            });
    }
    root.SetActive(false);
    return ui;
}

// Writing a row's text also shows the row, which Build left hidden. A long task gets its progress
// appended: "Pipes" with k = 1 and n = 3 reads "Pipes [1/3]". A row outside 0 to 3 is ignored.
void TasksUI::SetTaskText(std::size_t row, std::string_view name, bool isLong, int k, int n) {
    engine::Text* label = row < kRows ? _parts.rows[row].label.Get() : nullptr;
    if (!label)
        return;
    // The label is a child of the row node, so its parent is the node to show.
    if (engine::Node* rowNode = label->GetNode().Parent())
        rowNode->SetActive(true);
    std::string text(name);
    if (isLong)
        text += " [" + std::to_string(k) + "/" + std::to_string(n) + "]";
    label->text = std::move(text);
}

void TasksUI::SetTaskText(std::string_view title) {
    if (auto* text = _parts.title.Get())
        text->text = std::string(title);
}

// The target is stored for later clicks. When the row is already chosen the pointer is redirected
// at once, since no new toggle event would do it.
void TasksUI::SetTaskObject(std::size_t row, engine::Node* target) {
    if (row >= kRows)
        return;
    _parts.rows[row].target = engine::Ref<engine::Node>(target);
    const auto* toggle = _parts.rows[row].toggle.Get();
    if (toggle && toggle->IsOn()) {
        if (auto* pointer = _parts.pointer.Get())
            pointer->SetTask(target);
    }
}

// The index is stored before SetPointerVisibility runs, because that method looks up the target
// through it.
void TasksUI::OnTaskClicked(std::size_t row) {
    if (row >= kRows)
        return;
    CurrectHighlightedTask = static_cast<int>(row);
    if (auto* pointer = _parts.pointer.Get())
        pointer->SetTask(_parts.rows[row].target.Get());
    SetPointerVisibility(true);
}

void TasksUI::HighlightTask(std::size_t row) {
    if (row >= kRows)
        return;
    CurrectHighlightedTask = static_cast<int>(row);
    // SetIsOn notifies, unlike SetIsOnWithoutNotify used elsewhere, so the pointer is set by the
    // listener that calls OnTaskClicked.
    if (auto* toggle = _parts.rows[row].toggle.Get())
        toggle->SetIsOn(true);
}

// Row number 1 maps to index 0. Numbers outside 1 to 4 are ignored, which also keeps the cast to
// an unsigned index valid.
void TasksUI::SetTaskDone(int taskNum) {
    if (taskNum < 1 || taskNum > static_cast<int>(kRows))
        return;
    const Row& row = _parts.rows[static_cast<std::size_t>(taskNum - 1)];
    // The tick is also what makes SetTaskButtonsEnabled pass over this row later, so the row stays
    // unpressable.
    if (auto* tick = row.tick.Get())
        tick->SetActive(true);
    if (auto* toggle = row.toggle.Get()) {
        toggle->SetIsOnWithoutNotify(false);
        toggle->interactable = false;
    }
    SetPointerVisibility(AnyToggleOn());
}

// Switches the remembered row off and on again without forgetting it: CurrectHighlightedTask is
// left alone, so a later call with true brings back the same choice. With no row remembered
// nothing happens.
void TasksUI::SetTaskHighlighting(bool on) {
    if (CurrectHighlightedTask < 0 || CurrectHighlightedTask >= static_cast<int>(kRows))
        return;
    if (auto* toggle = _parts.rows[static_cast<std::size_t>(CurrectHighlightedTask)].toggle.Get())
        toggle->SetIsOnWithoutNotify(on);
    SetPointerVisibility(on);
}

void TasksUI::SetTaskButtonsEnabled(bool enabled) {
    for (std::size_t i = 0; i < kRows; ++i) {
        auto* toggle = _parts.rows[i].toggle.Get();
        if (toggle && !RowTicked(i))
            toggle->interactable = enabled && !isVexor;
    }
}

// Sets all rows alike, without looking at ticks or isVexor as SetTaskButtonsEnabled does.
void TasksUI::SetRowsInteractable(bool interactable) {
    for (const Row& row : _parts.rows) {
        if (auto* toggle = row.toggle.Get())
            toggle->interactable = interactable;
    }
}

// Asking for visibility is not enough: a toggle must be on and a row remembered, otherwise the
// pointer is reset. The test for a negative index must come before the cast.
void TasksUI::SetPointerVisibility(bool visible) {
    Pointer* pointer = _parts.pointer.Get();
    if (isVexor || !pointer)
        return;
    if (visible && AnyToggleOn() && CurrectHighlightedTask >= 0)
        pointer->SetTask(
            _parts.rows[static_cast<std::size_t>(CurrectHighlightedTask)].target.Get());
    else
        pointer->ResetTask();
}

void TasksUI::SetSabotageText(std::string_view text, Color colour) {
    engine::Text* line = _parts.sabotage.Get();
    if (!line)
        return;
    line->text = std::string(text);
    line->color = colour;
    // The parent carries the backdrop, so an empty text hides the whole strip and not just the
    // letters.
    if (engine::Node* parent = line->GetNode().Parent())
        parent->SetActive(!text.empty());
}

// The number changes at once while the bar glides to its new width: 45 gives "45%" and an x scale
// of 0.45 after half a second. The value is not clamped.
void TasksUI::SetPercentage(int percent) {
    if (auto* text = _parts.percentage.Get())
        text->text = std::to_string(percent) + "%";
    engine::Node* bar = _parts.progressBar.Get();
    if (!bar)
        return;
    const Vec3 scale = bar->LocalScale();
    engine::Tweens::Of(GetEngine())
        .Scale(*bar, {static_cast<float>(percent) / 100.0f, scale.y, scale.z}, kProgressSeconds);
}

void TasksUI::SetRoomName(std::string_view name) {
    engine::Text* label = _parts.roomName.Get();
    if (!label)
        return;
    const match::World* world = match::World::i();
    // Without a match world the player counts as alive, so the name is shown; a dead local player
    // gets an empty label.
    const bool alive = !world || !world->IsLocalPlayerDead();
    label->text = alive ? std::string(name) : std::string();
}

std::string TasksUI::RowText(std::size_t row) const {
    const engine::Text* label = row < kRows ? _parts.rows[row].label.Get() : nullptr;
    return label ? label->text : std::string();
}

bool TasksUI::RowTicked(std::size_t row) const {
    const engine::Node* tick = row < kRows ? _parts.rows[row].tick.Get() : nullptr;
    // This asks for the tick's own flag, so the answer holds even while the whole list is hidden.
    return tick && tick->ActiveSelf();
}

bool TasksUI::AnyToggleOn() const {
    for (const Row& row : _parts.rows) {
        if (const auto* toggle = row.toggle.Get(); toggle && toggle->IsOn())
            return true;
    }
    return false;
}

}  // namespace vexor::tasks
