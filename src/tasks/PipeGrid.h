#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace vexor::tasks {

// The two openings of a pipe as seen on screen.
enum class PipeOrientation : int {
    Empty = 0,
    Vertical = 1,
    Horizontal = 2,
    TopLeft = 3,
    TopRight = 4,
    BottomLeft = 5,
    BottomRight = 6,
};

// A step of the water's path: one row down the screen, one up, one column
// right (never left).
enum class PipeMove { D, U, R };

struct Cell {
    int col = 0;
    int row = 0;
    friend bool operator==(Cell, Cell) = default;
    friend auto operator<=>(Cell, Cell) = default;
};

// The pipes puzzle's rules without its nodes: path building, the
// orientation conversions and the rotation snap. Column 0..4 runs left to
// right, row 0..4 top to bottom; grids are indexed [col][row].
class PipeGrid {
  public:
    static constexpr int GRID_SIZE = 5;
    static constexpr int MAX_PATH_LENGTH = 7;

    using Orientations = std::array<std::array<PipeOrientation, GRID_SIZE>, GRID_SIZE>;

    // A fresh path: the source, the pipes with the orientation each must
    // have, the drain.
    struct Layout {
        PipeMove firstMove = PipeMove::R;
        std::vector<Cell> path;  // source, pipes, drain in flow order
        Orientations answer{};   // Empty off the path and at its ends
    };
    static Layout Build(std::mt19937& random);

    static Cell Moved(Cell cell, PipeMove move);
    static PipeOrientation FromMoves(PipeMove entering, PipeMove leaving);
    // `kind` is the pipe's current orientation (straight or curved);
    // `degrees` a multiple of 90 in 0..359.
    static PipeOrientation FromRotation(PipeOrientation kind, int degrees);
    // The rotation (0, 90, 180, 270) a free angle snaps to: to the nearest
    // quarter, halves to the even one, wrapping 360 to 0.
    static int Snap(float degrees);
    static bool IsStraight(PipeOrientation orientation);
    // "BottomFill" for the curves that open at the bottom, "Fill" otherwise.
    static std::string_view FillAnimation(PipeOrientation orientation);

    // Which sides a pipe opens to: up, right, down, left.
    static std::array<bool, 4> Openings(PipeOrientation orientation);
};

}  // namespace vexor::tasks
