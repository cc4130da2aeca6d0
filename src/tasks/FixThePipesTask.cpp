/*
 * Builds the pipe puzzle's panel and runs each round of it. Reset lays a path from
 * PipeGrid::Build, keeps it in m_Path in flow order and enters its nodes in m_Cells. Clicks turn
 * pipes and record the turn in m_Orientations; once that equals m_Ans, the source starts the
 * FillPipes routine, which ends in OnTaskCompleted. The animators act as named clocks: ShowCells
 * reads their state and paints arms, tiles and water from it. Bind must run before the first
 * Reset, which does nothing without the three board nodes.
 */
#include "tasks/FixThePipesTask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "hud/UiKit.h"
#include "tasks/FocusControls.h"

namespace vexor::tasks {
namespace {

namespace kit = hud::kit;

constexpr Color kTileColour{0.18f, 0.21f, 0.36f, 1};
constexpr Color kSlotColour{0.14f, 0.16f, 0.3f, 1};
constexpr Color kGlowColour{0.99f, 0.73f, 0, 1};
constexpr Color kPipeColour{0.62f, 0.66f, 0.74f, 1};
constexpr Color kWaterColour{0.2f, 0.62f, 0.98f, 1};
constexpr Color kTankColour{0.36f, 0.4f, 0.58f, 1};
constexpr float kPipeWidth = 60;
constexpr float kBoardScale = 0.54f;  // 5 cells of 200 units fit a 720 screen
// The order Up, Right, Down, Left is shared by kArmOffsets and by the openings passed to ShowArms,
// so an index means the same side in all of them.
constexpr std::array<const char*, 4> kArms = {"Up", "Right", "Down", "Left"};
constexpr std::array<Vec2, 4> kArmOffsets = {Vec2{0, 1}, Vec2{1, 0}, Vec2{0, -1}, Vec2{-1, 0}};

Color Mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

engine::AnimatorController CellAnimations() {
    engine::AnimatorController controller;
    controller.defaultState = "Idle";
    controller.states = {{"Idle", 1, true, 1, {}},
                         {"Glow", 1, true, 1, {}},
                         {"Fill", FixThePipesTask::kFillSeconds, false, 1, {}},
                         {"BottomFill", FixThePipesTask::kFillSeconds, false, 1, {}}};
    return controller;
}

// A pipe's graphics: a hub and one arm toward each side; the arms of the
// pipe's shape at rotation 0 show and the cell's rotation turns them.
void AddArms(engine::Node& cell) {
    engine::Node& pipe = *cell.CreateChild("Pipe");
    pipe.Rect().sizeDelta = {200, 200};
    kit::Backdrop(kit::Box(pipe, "Hub", {0, 0}, {kPipeWidth, kPipeWidth}), kPipeColour)
        .raycastTarget = false;
    for (std::size_t side = 0; side < kArms.size(); ++side) {
        const Vec2 dir = kArmOffsets[side];
        // An arm is 100 long and centred 50 from the hub, so it reaches from the centre to 100,
        // half of the 200 cell spacing, and meets the neighbour's arm at the border.
        const Vec2 size = dir.x != 0 ? Vec2{100, kPipeWidth} : Vec2{kPipeWidth, 100};
        engine::Node& arm = kit::Box(pipe, kArms[side], {dir.x * 50, dir.y * 50}, size);
        kit::Backdrop(arm, kPipeColour).raycastTarget = false;
        arm.SetActive(false);
    }
}

void ShowArms(engine::Node& cell, std::array<bool, 4> open, Color colour) {
    engine::Node* pipe = cell.FindChild("Pipe");
    if (!pipe)
        return;
    // The hub's name matches none of kArms, so it takes the colour but is not switched on or off.
    for (std::size_t i = 0; i < pipe->ChildCount(); ++i) {
        engine::Node* part = pipe->Child(i);
        if (auto* image = part->GetComponent<engine::Image>())
            image->color = colour;
        for (std::size_t side = 0; side < kArms.size(); ++side) {
            if (part->Name() == kArms[side])
                part->SetActive(open[side]);
        }
    }
}

engine::Node& MakeCell(engine::Node& parent, std::string name) {
    engine::Node& cell = kit::Box(parent, std::move(name), {0, 0}, {188, 188});
    kit::Backdrop(cell, kTileColour).sprite = "rounded";
    cell.AddComponent<engine::Animator>()->SetController(CellAnimations());
    AddArms(cell);
    return cell;
}

// The source or the drain: a tank with a water level (the first child's
// fill image) and one arm.
engine::Node& MakeTank(engine::Node& parent, std::string name) {
    engine::Node& tank = MakeCell(parent, std::move(name));
    engine::Node& water = kit::Box(tank, "Water", {0, 0}, {150, 150});
    // Reset and ShowCells reach the water as Child(0) of the tank and the splash as Child(0) of
    // the water, so the water has to come before the Pipe node that MakeCell has already added.
    water.SetSiblingIndex(0);
    kit::Backdrop(water, kWaterColour).raycastTarget = false;
    engine::Node& splash = kit::Box(water, "Splash", {0, 0}, {150, 150});
    kit::Backdrop(splash, {1, 1, 1, 0.5f}).sprite = "ring";
    splash.SetActive(false);
    return tank;
}

std::string CellName(Cell cell) {
    return std::to_string(cell.col) + std::to_string(cell.row);
}

}  // namespace

void FixThePipesTask::BuildPanel(engine::Node& panel) {
    panel.Rect().anchorMin = {0, 0};
    panel.Rect().anchorMax = {1, 1};
    panel.Rect().sizeDelta = {0, 0};
    auto& task = *panel.AddComponent<FixThePipesTask>();
    Parts parts = BuildFrame(panel, {760, 660});
    engine::Node& body = *parts.m_Popup.Get();
    kit::Label(body, "Title", "Fix the pipes", {0, 290}, kit::kBodySize);
    engine::Node& board = kit::Box(body, "Board", {0, -20}, {1000, 1000});
    board.SetLocalScale({kBoardScale, kBoardScale, 1});
    // Faint slots show the whole 5 x 5 board; the path's cells lie on them.
    engine::Node& slots = kit::Box(board, "Slots", {0, 0}, {1000, 1000});
    for (int col = 0; col < GRID_SIZE; ++col) {
        for (int row = 0; row < GRID_SIZE; ++row) {
            // Rows count down the screen while y counts up: column 0, row 0 lies at (-400, 400)
            // and column 4, row 4 at (400, -400). CellPosition does the same sum with m_CellSize,
            // so pipes sit on their slots only while that equals 200.
            engine::Node& slot = kit::Box(
                slots, CellName({col, row}),
                {200.0f * static_cast<float>(col - 2), 200.0f * static_cast<float>(2 - row)},
                {188, 188});
            kit::Backdrop(slot, kSlotColour).sprite = "rounded";
        }
    }
    engine::Node& grid = kit::Box(board, "Grid", {0, 0}, {1000, 1000});
    engine::Node& start = MakeTank(board, "Start");
    kit::Bind(*start.AddComponent<engine::Button>(),
              kit::Handler(task, &FixThePipesTask::OnStartClicked));
    engine::Node& end = MakeTank(board, "End");
    engine::Node& focus = kit::Box(board, "Focus", {0, 0}, {210, 210});
    kit::Backdrop(focus, {1, 1, 1, 0.9f}).sprite = "ring";
    focus.GetComponent<engine::Image>()->raycastTarget = false;  // clicks reach the piece below
    AddFocusControls(body, task);
    task.SetParts(parts);
    task.Bind(start, end, grid);
    panel.SetActive(false);
}

void FixThePipesTask::Bind(engine::Node& start, engine::Node& end, engine::Node& grid) {
    m_Start = engine::Ref<engine::Node>(&start);
    m_End = engine::Ref<engine::Node>(&end);
    m_Grid = engine::Ref<engine::Node>(&grid);
}

// Gives null for a cell that was never filled, and callers test for it. Reset does not clear
// m_Cells, so an entry can also remain from an earlier board.
engine::Node* FixThePipesTask::CellNode(Cell cell) const {
    const auto found = m_Cells.find(cell);
    return found == m_Cells.end() ? nullptr : found->second.Get();
}

PipeOrientation& FixThePipesTask::At(PipeGrid::Orientations& grid, Cell cell) const {
    return grid[static_cast<std::size_t>(cell.col)][static_cast<std::size_t>(cell.row)];
}

Vec2 FixThePipesTask::CellPosition(Cell cell) const {
    const auto size = static_cast<float>(m_CellSize);
    return {size * static_cast<float>(cell.col - 2), size * static_cast<float>(2 - cell.row)};
}

void FixThePipesTask::Reset() {
    engine::Node* grid = m_Grid.Get();
    engine::Node* start = m_Start.Get();
    engine::Node* end = m_End.Get();
    if (!grid || !start || !end)
        return;
    // The old fill must end before m_Path is replaced, since FillPipes reads the path again after
    // each wait.
    StopRoutine(_fill);
    _filling = false;
    for (std::size_t i = 0; i < grid->ChildCount(); ++i)
        grid->Child(i)->Destroy();
    start->Child(0)->GetComponent<engine::Image>()->fillAmount = 0.5f;
    end->Child(0)->GetComponent<engine::Image>()->fillAmount = 0;
    end->Child(0)->Child(0)->SetActive(false);
    m_IdleTime = 0;
    m_FillingPip = 0;
    m_Glowing.Reset();
    m_Path.clear();

    // Build and the random turns in AddPipe draw from the same _random, so the order of these
    // calls decides which board a seed gives.
    const PipeGrid::Layout layout = PipeGrid::Build(_random);
    _firstMove = layout.firstMove;
    m_Ans = layout.answer;
    for (auto& column : m_Orientations)
        column.fill(PipeOrientation::Empty);
    const Cell source = layout.path.front();
    // PlaceEnd sets the rotation back to zero, so the source's turn has to follow it. The source's
    // one arm points up when unturned: a first move R needs -90, D needs 180, and any other move
    // leaves it at 0.
    PlaceEnd(*start, source);
    start->GetComponent<engine::Button>()->interactable = true;
    const float turn =
        _firstMove == PipeMove::R ? -90.0f : (_firstMove == PipeMove::D ? 180.0f : 0);
    start->SetLocalRotation({0, 0, turn});
    start->Child(0)->SetLocalRotation({0, 0, -turn});  // the water stays level
    m_Path.push_back(source);
    for (std::size_t i = 1; i + 1 < layout.path.size(); ++i) {
        const Cell cell = layout.path[i];
        AddPipe(cell.col, cell.row, At(m_Ans, cell));
        m_Path.push_back(cell);
    }
    PlaceEnd(*end, layout.path.back());
    m_Path.push_back(layout.path.back());
    _focus = m_Path.size() > 1 ? m_Path[1] : source;
    ShowCells();
}

void FixThePipesTask::PlaceEnd(engine::Node& node, Cell cell) {
    node.SetAnchoredPosition(CellPosition(cell));
    node.SetLocalRotation({});
    node.GetComponent<engine::Animator>()->Play("Idle");
    m_Cells[cell] = engine::Ref<engine::Node>(&node);
}

// The pipe first enters m_Orientations as its answer at rotation 0, then RotateCell turns the node
// and the entry together by 0 to 3 quarters. With quarters = 3 the turn is -270 degrees, applied
// at once without a tween.
void FixThePipesTask::AddPipe(int col, int row, PipeOrientation orientation) {
    engine::Node& cell = MakeCell(*m_Grid.Get(), CellName({col, row}));
    cell.SetAnchoredPosition(CellPosition({col, row}));
    At(m_Ans, {col, row}) = orientation;
    At(m_Orientations, {col, row}) = orientation;
    kit::Bind(*cell.AddComponent<engine::Button>(),
              [live = engine::Ref<FixThePipesTask>(this), col, row] {
                  if (auto* task = live.Get())
                      task->OnCellClicked(col, row);
              });
    m_Cells[{col, row}] = engine::Ref<engine::Node>(&cell);
    const int quarters = std::uniform_int_distribution<int>(0, 3)(_random);
    RotateCell(col, row, static_cast<float>(quarters) * -90.0f, false);
}

// Turns a cell by `rotation` degrees, negative being clockwise, and records the new orientation at
// once, even when the tween is still to run. A click on a cell that is already tweening is
// dropped, because the angle read in mid-turn would not be a whole quarter.
void FixThePipesTask::RotateCell(int col, int row, float rotation, bool tween) {
    const Cell at{std::clamp(col, 0, GRID_SIZE - 1), std::clamp(row, 0, GRID_SIZE - 1)};
    engine::Node* cell = CellNode(at);
    if (!cell)
        return;
    engine::Tweens& tweens = engine::Tweens::Of(GetEngine());
    if (tween && tweens.IsTweening(*cell))
        return;
    const Vec3 now = cell->LocalRotation();
    // Brings the angle into the range from 0 up to 360 before and after the turn. From 0, a turn
    // of -90 gives -90 and then 270; from a drawn -270, the angle becomes 90 and the turn gives 0.
    float a = std::fmod(now.z, 360.0f);
    if (a < 0)
        a += 360;
    a += rotation;
    if (a < 0)
        a += 360;
    if (tween)
        tweens.Rotate(*cell, {now.x, now.y, now.z + rotation}, kTurnSeconds);
    else
        cell->SetLocalRotation({now.x, now.y, now.z + rotation});
    At(m_Orientations, at) = PipeGrid::FromRotation(At(m_Orientations, at), PipeGrid::Snap(a));
}

void FixThePipesTask::OnCellClicked(int col, int row) {
    if (_filling)
        return;
    RotateCell(col, row, -90, true);
    m_IdleTime = 0;
    if (engine::Node* glowing = m_Glowing.Get())
        glowing->GetComponent<engine::Animator>()->Play("Idle");
    m_Glowing.Reset();
    // RotateCell has already stored the new orientation, so this tests the board as it will be
    // when the tween ends. The whole grid is compared; cells without a pipe stay Empty in
    // m_Orientations.
    _isComplete = m_Orientations == m_Ans;
    if (engine::Node* start = m_Start.Get())
        start->GetComponent<engine::Animator>()->Play(_isComplete ? "Glow" : "Idle");
    ShowCells();
}

void FixThePipesTask::OnStartClicked() {
    if (!_isComplete || _filling)
        return;
    FixRotations();
    _filling = true;
    _fill = StartRoutine(FillPipes());
}

// Prepares the path for the water: the buttons along it become non-interactable, and straight
// pipes get one fixed angle for their flow. A straight pipe looks the same after half a turn, so
// it may be solved at either angle. A vertical one takes 180 when the flow comes from the row
// above, as from row 1 to row 2, and 0 otherwise.
void FixThePipesTask::FixRotations() {
    int prevRow = m_Path.empty() ? 0 : m_Path.front().row;
    for (const Cell cell : m_Path) {
        engine::Node* node = CellNode(cell);
        if (!node)
            continue;
        if (auto* button = node->GetComponent<engine::Button>())
            button->interactable = false;
        const PipeOrientation shown = At(m_Orientations, cell);
        if (shown == PipeOrientation::Horizontal)
            node->SetLocalRotation({0, 0, -90});
        else if (shown == PipeOrientation::Vertical)
            node->SetLocalRotation({0, 0, prevRow < cell.row ? 180.0f : 0.0f});
        prevRow = cell.row;
    }
}

// Runs through m_Path one cell at a time, waiting out each animation before starting the next.
// m_FillingPip moves on as the cell is read, so a cell without a node or animator is skipped
// rather than tried again.
engine::Routine FixThePipesTask::FillPipes() {
    while (m_FillingPip < m_Path.size()) {
        const Cell cell = m_Path[m_FillingPip++];
        engine::Node* node = CellNode(cell);
        auto* animator = node ? node->GetComponent<engine::Animator>() : nullptr;
        if (!animator)
            continue;
        animator->Play(PipeGrid::FillAnimation(At(m_Orientations, cell)));
        co_await engine::EndOfFrame();
        co_await engine::Wait(animator->CurrentState().length);
    }
    _filling = false;
    OnTaskCompleted();
}

// Walks from the focus in steps of (dx, dy) until it meets the source or a pipe; with none before
// the edge, the focus stays. From (1, 2), moving right past an empty (2, 2), it lands on a pipe at
// (3, 2). The m_Ans test passes over nodes that m_Cells still holds from earlier boards.
void FixThePipesTask::MoveFocus(int dx, int dy) {
    if (dx == 0 && dy == 0)
        return;
    for (Cell at{_focus.col + dx, _focus.row + dy};
         at.col >= 0 && at.col < GRID_SIZE && at.row >= 0 && at.row < GRID_SIZE;
         at = {at.col + dx, at.row + dy}) {
        if (CellNode(at) && (at == m_Path.front() || At(m_Ans, at) != PipeOrientation::Empty)) {
            _focus = at;
            return;
        }
    }
}

void FixThePipesTask::PressFocused() {
    if (!m_Path.empty() && _focus == m_Path.front())
        OnStartClicked();
    else
        OnCellClicked(_focus.col, _focus.row);
}

// After more than m_HintTimeDelay idle seconds the first cell that differs from the answer glows,
// and the clock restarts. On a solved board nothing is found and the clock runs on.
void FixThePipesTask::Update() {
    m_IdleTime += GetEngine().DeltaTime();
    if (m_IdleTime > m_HintTimeDelay && !_filling) {
        for (const Cell cell : m_Path) {
            if (At(m_Orientations, cell) == At(m_Ans, cell))
                continue;
            if (engine::Node* node = CellNode(cell)) {
                node->GetComponent<engine::Animator>()->Play("Glow");
                m_Glowing = engine::Ref<engine::Node>(node);
            }
            m_IdleTime = 0;
            break;
        }
    }
    ShowCells();
}

// A stopped routine does not reach its own reset of _filling, so the flag is cleared here.
void FixThePipesTask::Stop() {
    StopRoutine(_fill);
    _filling = false;
}

void FixThePipesTask::ShowCells() {
    for (std::size_t i = 0; i < m_Path.size(); ++i) {
        engine::Node* node = CellNode(m_Path[i]);
        if (!node)
            continue;
        const bool end = i == 0 || i + 1 == m_Path.size();
        // The arms are the pipe's shape at rotation 0; the cell's rotation
        // turns them as drawn.
        std::array<bool, 4> open = PipeGrid::Openings(PipeGrid::IsStraight(At(m_Ans, m_Path[i]))
                                                          ? PipeOrientation::Vertical
                                                          : PipeOrientation::TopRight);
        if (i == 0) {
            open = {true, false, false, false};  // the source is turned toward the first pipe
        } else if (end) {
            // The drain, unturned, opens toward the last pipe.
            const Cell prev = m_Path[i - 1];
            // A previous cell at (3, 2) and a drain at (4, 2) give dc = -1 and dr = 0, so only
            // Left opens.
            const int dc = prev.col - m_Path[i].col;
            const int dr = prev.row - m_Path[i].row;
            open = {dr<0, dc> 0, dr > 0, dc < 0};
        }
        const engine::AnimatorStateInfo state =
            node->GetComponent<engine::Animator>()->CurrentState();
        const bool filling = state.name == "Fill" || state.name == "BottomFill";
        const float t = filling ? state.normalizedTime : 0;
        ShowArms(*node, open, Mix(kPipeColour, kWaterColour, t));
        node->GetComponent<engine::Image>()->color =
            state.name == "Glow" ? kGlowColour : (end ? kTankColour : kTileColour);
        // The source starts half full and the drain empty: at t = 0.4 the source shows 0.7 and the
        // drain 0.4. The splash appears when the drain's t reaches 1.
        if (end && filling) {
            engine::Node* water = node->Child(0);
            water->GetComponent<engine::Image>()->fillAmount =
                i == 0 ? 0.5f + 0.5f * std::min(t, 1.0f) : std::min(t, 1.0f);
            if (i != 0 && t >= 1)
                water->Child(0)->SetActive(true);
        }
    }
    engine::Node* grid = m_Grid.Get();
    if (engine::Node* focus = grid ? grid->Parent()->FindChild("Focus") : nullptr)
        focus->SetAnchoredPosition(CellPosition(_focus));
}

}  // namespace vexor::tasks
