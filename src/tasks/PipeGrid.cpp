/*
 * Builds a random water path across the grid and converts between the ways a pipe is described:
 * the moves through it, its rotation and the sides it opens to. Build walks from the left column
 * to the right one, drawing each step from the caller's generator, and FromMoves turns each pair
 * of consecutive moves into an orientation. Snap brings a free angle to a quarter turn that
 * FromRotation accepts. No state is kept between calls apart from the generator's.
 */
#include "tasks/PipeGrid.h"

#include <cmath>

namespace vexor::tasks {
namespace {

// Draws from the half-open range [from, below), so below must be greater than from.
int Uniform(std::mt19937& random, int from, int below) {
    return std::uniform_int_distribution<int>(from, below - 1)(random);
}

}  // namespace

Cell PipeGrid::Moved(Cell cell, PipeMove move) {
    switch (move) {
        case PipeMove::D:
            return {cell.col, cell.row + 1};
        case PipeMove::U:
            return {cell.col, cell.row - 1};
        case PipeMove::R:
            return {cell.col + 1, cell.row};
    }
    return cell;
}

// Water moving down comes in through the top, so the entering move opens the side opposite to it:
// D then R gives TopRight. A reversal such as D then U fits no pipe and gives Empty.
PipeOrientation PipeGrid::FromMoves(PipeMove p, PipeMove n) {
    using M = PipeMove;
    if (p == M::D && n == M::R)
        return PipeOrientation::TopRight;
    if (p == M::U && n == M::R)
        return PipeOrientation::BottomRight;
    if (p == M::R && n == M::D)
        return PipeOrientation::BottomLeft;
    if (p == M::R && n == M::U)
        return PipeOrientation::TopLeft;
    if (p == M::R && n == M::R)
        return PipeOrientation::Horizontal;
    if ((p == M::D && n == M::D) || (p == M::U && n == M::U))
        return PipeOrientation::Vertical;
    return PipeOrientation::Empty;
}

PipeOrientation PipeGrid::FromRotation(PipeOrientation kind, int degrees) {
    if (IsStraight(kind))
        return degrees == 0 || degrees == 180 ? PipeOrientation::Vertical
                                              : PipeOrientation::Horizontal;
    if (kind == PipeOrientation::Empty)
        return PipeOrientation::Empty;
    // Angles run counter-clockwise from TopRight: at 90 its top opening goes to the left and its
    // right one to the top, giving TopLeft. Which curve `kind` names makes no difference.
    switch (degrees) {
        case 0:
            return PipeOrientation::TopRight;
        case 90:
            return PipeOrientation::TopLeft;
        case 180:
            return PipeOrientation::BottomLeft;
        case 270:
            return PipeOrientation::BottomRight;
        default:
            return PipeOrientation::Empty;
    }
}

int PipeGrid::Snap(float degrees) {
    if (!std::isfinite(degrees))
        return 0;
    // 45 degrees is 0.5 quarters and goes to 0; 135 is 1.5 and goes to 2, which is 180.
    const float quarters = std::nearbyint(degrees / 90.0f);  // ties to even
    // Taking fmod before the cast keeps large angles within int. It also keeps the sign, so -90
    // becomes -1 quarter and the next line lifts it to 270.
    const int snapped = static_cast<int>(std::fmod(quarters, 4.0f)) * 90;
    return snapped < 0 ? snapped + 360 : snapped;
}

bool PipeGrid::IsStraight(PipeOrientation orientation) {
    return orientation == PipeOrientation::Vertical || orientation == PipeOrientation::Horizontal;
}

std::string_view PipeGrid::FillAnimation(PipeOrientation orientation) {
    return orientation == PipeOrientation::BottomLeft || orientation == PipeOrientation::BottomRight
               ? "BottomFill"
               : "Fill";
}

std::array<bool, 4> PipeGrid::Openings(PipeOrientation orientation) {
    switch (orientation) {
        case PipeOrientation::Vertical:
            return {true, false, true, false};
        case PipeOrientation::Horizontal:
            return {false, true, false, true};
        case PipeOrientation::TopLeft:
            return {true, false, false, true};
        case PipeOrientation::TopRight:
            return {true, true, false, false};
        case PipeOrientation::BottomLeft:
            return {false, false, true, true};
        case PipeOrientation::BottomRight:
            return {false, true, true, false};
        case PipeOrientation::Empty:
            break;
    }
    return {false, false, false, false};
}

PipeGrid::Layout PipeGrid::Build(std::mt19937& random) {
    Layout layout;
    for (auto& column : layout.answer)
        column.fill(PipeOrientation::Empty);
    const int length = Uniform(random, 6, MAX_PATH_LENGTH);
    // Rows 1 to 3 leave a cell above and below the source, so each of the three first moves stays
    // on the grid.
    const int startRow = Uniform(random, 1, 4);
    constexpr std::array<PipeMove, 3> kFirst = {PipeMove::D, PipeMove::R, PipeMove::U};
    layout.firstMove = kFirst[static_cast<std::size_t>(Uniform(random, 0, 3))];
    layout.path.push_back({0, startRow});

    Cell at = Moved({0, startRow}, layout.firstMove);
    PipeMove prev = layout.firstMove;
    // Moves left never drop below the columns left to cross. With 6 moves at column 0, 4 go right
    // and 2 are spare for turns; once the spare ones are used, only R is offered. This brings the
    // drain to the last column.
    int remaining = length;
    for (int step = 0; step < length; ++step) {
        // A corner of the last column ends the path early, even with moves left.
        if (at.col == GRID_SIZE - 1 && (at.row == 0 || at.row == GRID_SIZE - 1))
            break;
        std::vector<PipeMove> options;
        if (at.col < GRID_SIZE - 1)
            options.push_back(PipeMove::R);
        // Turns only while more moves remain than columns to cross.
        if (GRID_SIZE - 1 - at.col < remaining) {
            // Excluding the opposite of the previous move, with no step left, keeps the path from
            // entering a cell twice.
            if (at.row != GRID_SIZE - 1 && prev != PipeMove::U)
                options.push_back(PipeMove::D);
            if (at.row != 0 && prev != PipeMove::D)
                options.push_back(PipeMove::U);
        }
        if (options.empty())
            break;  // the last column's middle with the moves spent
        const PipeMove next =
            options[static_cast<std::size_t>(Uniform(random, 0, static_cast<int>(options.size())))];
        layout.answer[static_cast<std::size_t>(at.col)][static_cast<std::size_t>(at.row)] =
            FromMoves(prev, next);
        layout.path.push_back(at);
        at = Moved(at, next);
        prev = next;
        --remaining;
    }
    layout.path.push_back(at);
    return layout;
}

}  // namespace vexor::tasks
