#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string_view>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "tasks/GameTask.h"
#include "tasks/PipeGrid.h"

namespace vexor::engine {
class Animator;
class Button;
class Node;
}  // namespace vexor::engine

namespace vexor::tasks {

// The 5 x 5 pipe-rotation puzzle: every Show lays a fresh path of pipes from
// the source on the left to the drain in the right column, each pipe turned
// at random; a click turns a pipe a quarter clockwise. Once every pipe lies
// as the path needs, the source glows; pressing it runs the water through
// the pipes and reports the task. Idle for m_HintTimeDelay seconds, the
// first wrong pipe in flow order glows. Keys and a gamepad move a focus
// over the pipes and the source and press the focused one.
class FixThePipesTask final : public GameTask {
  public:
    static constexpr int GRID_SIZE = PipeGrid::GRID_SIZE;
    static constexpr int MAX_PATH_LENGTH = PipeGrid::MAX_PATH_LENGTH;
    static constexpr double kTurnSeconds = 0.2;
    static constexpr float kFillSeconds = 0.25f;
    static constexpr std::string_view kPanelFile = "Tasks/FixThePipesTask";

    // The panel's node tree under `panel` (its root, as the resource makes it).
    static void BuildPanel(engine::Node& panel);

    explicit FixThePipesTask(std::uint32_t seed = std::random_device{}()) : _random(seed) {}

    void OnCellClicked(int col, int row);
    void OnStartClicked();
    // Focus: moves by (dx, dy) in grid steps (dy down the screen) to the
    // next cell with a pipe or the source.
    void MoveFocus(int dx, int dy);
    void PressFocused();

    // What a test or a screen reads.
    const PipeGrid::Orientations& Answer() const { return m_Ans; }
    const PipeGrid::Orientations& Current() const { return m_Orientations; }
    const std::vector<Cell>& Path() const { return m_Path; }
    PipeMove FirstMove() const { return _firstMove; }
    Cell Focused() const { return _focus; }
    engine::Node* CellNode(Cell cell) const;
    engine::Node* Glowing() const { return m_Glowing.Get(); }
    bool Filling() const { return _filling; }

    int m_CellSize = 200;
    float m_HintTimeDelay = 3;

  protected:
    void Reset() override;
    void Stop() override;
    void Update() override;

  private:
    struct Template;
    void Bind(engine::Node& start, engine::Node& end, engine::Node& grid);
    void AddPipe(int col, int row, PipeOrientation orientation);
    void RotateCell(int col, int row, float rotation, bool tween);
    void PlaceEnd(engine::Node& node, Cell cell);
    void FixRotations();
    engine::Routine FillPipes();
    void ShowCells();
    void ShowCell(engine::Node& cell, PipeOrientation shown);
    Vec2 CellPosition(Cell cell) const;
    PipeOrientation& At(PipeGrid::Orientations& grid, Cell cell) const;

    std::mt19937 _random;
    engine::Ref<engine::Node> m_Grid;
    engine::Ref<engine::Node> m_Start;
    engine::Ref<engine::Node> m_End;
    PipeGrid::Orientations m_Ans{};
    PipeGrid::Orientations m_Orientations{};
    std::vector<Cell> m_Path;
    std::size_t m_FillingPip = 0;
    engine::Ref<engine::Node> m_Glowing;
    float m_IdleTime = 0;
    std::map<Cell, engine::Ref<engine::Node>> m_Cells;
    PipeMove _firstMove = PipeMove::R;
    Cell _focus;
    bool _filling = false;
    engine::RoutineHandle _fill;
};

}  // namespace vexor::tasks
