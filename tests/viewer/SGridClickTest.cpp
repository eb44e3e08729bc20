// SPDX-License-Identifier: MIT
// What raises the grid's click, and so which column and row marks end up set,
// driven with real mouse, key and wheel events on the grid widget.
#include "ViewerFixture.h"

#include <QApplication>
#include <QWheelEvent>

#include <vector>

namespace {

// One user action. The kind decides which of the other fields are read; the rest keep their
// defaults.
struct Step {
    enum Kind { Click, ShiftClick, RightClick, DoubleClick, Drag, Key, Wheel, PressBesideCells } kind;
    int col = 0;
    int row = 0;
    int toCol = 0;  // Drag: where the button is released
    int toRow = 0;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int angle = 0;  // Wheel: eighths of a degree, 120 per notch; negative turns toward the user
};

// These helpers fill Step by position, so reordering its fields changes what they mean. The key
// helper, for one, passes four zeros to get past the cell fields.
Step click(int col, int row) { return {Step::Click, col, row}; }
Step shiftClick(int col, int row) { return {Step::ShiftClick, col, row}; }
Step rightClick(int col, int row) { return {Step::RightClick, col, row}; }
Step doubleClick(int col, int row) { return {Step::DoubleClick, col, row}; }
Step drag(int col, int row, int toCol, int toRow) { return {Step::Drag, col, row, toCol, toRow}; }
Step key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { return {Step::Key, 0, 0, 0, 0, k, mods}; }
Step wheel(int angle) { return {Step::Wheel, 0, 0, 0, 0, Qt::Key_unknown, Qt::NoModifier, angle}; }
Step pressBesideCells() { return {Step::PressBesideCells}; }

// Steps to perform on a freshly shown window and what should hold after the last one. The marked
// indices are listed in ascending order, as marked() returns them.
struct ClickCase {
    const char *name;
    std::vector<Step> steps;
    QPoint current;          // x = column, y = row
    std::vector<int> cols;   // marked columns afterwards
    std::vector<int> rows;   // marked rows afterwards
    QRect selection = {};    // selected cells (x = column, y = row); null: not checked
};

void PrintTo(const ClickCase &c, std::ostream *os) { *os << c.name; }

// A QRect built from two points includes both corners, so cells(2, 2, 5, 6) is 4 columns wide and
// 5 rows high.
QRect cells(int col1, int row1, int col2, int row2) { return QRect(QPoint(col1, row1), QPoint(col2, row2)); }

// Each click flips the marks of the current cell's column and row, so an even number of flips
// leaves no mark. A shift-click after a click on 2, 2 keeps that cell current and flips its marks
// back. End marks column 44 and row 0; Home then marks column 0 and clears row 0. Two wheel
// notches click in rows 1 and 2, flipping column 0 twice. One notch up after a click on 3, 5
// clears column 3 and adds row 4.
const std::vector<ClickCase> clickCases = {
    {"ClickOnAnotherCellTogglesOnce", {click(6, 7)}, {6, 7}, {6}, {7}, cells(6, 7, 6, 7)},
    {"ClickOnCurrentCellCounts", {click(0, 0)}, {0, 0}, {0}, {0}},
    {"SameCellTwiceUnmarks", {click(2, 3), click(2, 3)}, {2, 3}, {}, {}},
    {"NeighbourInRowUnmarksTheRow", {click(3, 5), click(4, 5)}, {4, 5}, {3, 4}, {}},
    {"SecondPressOfDoubleClickIsNoClick", {doubleClick(6, 7)}, {6, 7}, {6}, {7}},
    {"ShiftClickExtendsAndClicksCurrentCell", {click(2, 2), shiftClick(5, 6)}, {2, 2}, {}, {}, cells(2, 2, 5, 6)},
    {"ShiftClickFromStart", {shiftClick(4, 4)}, {0, 0}, {0}, {0}, cells(0, 0, 4, 4)},
    {"DragLeavesPressedCellCurrent", {drag(1, 1, 3, 4)}, {1, 1}, {1}, {1}, cells(1, 1, 3, 4)},
    {"RightButtonIsNoClick", {rightClick(5, 5)}, {0, 0}, {}, {}},
    {"PressBesideTheCellsIsNoClick", {pressBesideCells()}, {0, 0}, {}, {}},
    {"RightTwiceFromStart", {key(Qt::Key_Right), key(Qt::Key_Right)}, {2, 0}, {1, 2}, {}},
    {"EndThenHome", {key(Qt::Key_End), key(Qt::Key_Home)}, {0, 0}, {0, 44}, {}},
    {"KeysAgainstTheEdgeDoNothing", {key(Qt::Key_Left), key(Qt::Key_Up)}, {0, 0}, {}, {}},
    {"ShiftArrowExtendsAndMovesCurrent", {key(Qt::Key_Right, Qt::ShiftModifier)}, {1, 0}, {1}, {0}, cells(0, 0, 1, 0)},
    {"WheelNotchDownMovesOneRow", {wheel(-120)}, {0, 1}, {0}, {1}, cells(0, 1, 0, 1)},
    {"WheelHalfNotchesAddUp", {wheel(-60), wheel(-60)}, {0, 1}, {0}, {1}},
    {"WheelTwoNotchesClickPerRow", {wheel(-240)}, {0, 2}, {}, {1, 2}},
    {"WheelUpAtTopDoesNothing", {wheel(120)}, {0, 0}, {}, {}},
    {"WheelUpAfterClick", {click(3, 5), wheel(120)}, {3, 4}, {}, {4, 5}},
};

// N is deduced because the column and row marks differ in length. The whole array is searched, so
// a stray mark beyond the grid's cells would show up too.
template <std::size_t N>
std::vector<int> marked(const std::array<bool, N> &marks)
{
    std::vector<int> indices;
    for (std::size_t i = 0; i < N; ++i)
        if (marks[i])
            indices.push_back(int(i));
    return indices;
}

// ViewerForm is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ViewerGridClick : public ViewerForm, public ::testing::WithParamInterface<ClickCase>
{
protected:
    void perform(const Step &step)
    {
        // Mouse and wheel events go to the viewport, the child widget that shows the cells, in its
        // own coordinates. Keys go to the grid itself.
        QWidget *viewport = grid->viewport();
        // Worked out anew for each step, since an earlier one may have scrolled the grid. Kinds
        // that name no cell get the centre of cell 0, 0.
        const QPoint at = cellCenter(step.col, step.row);
        switch (step.kind) {
        case Step::Click:
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            break;
        case Step::ShiftClick:
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at);
            break;
        case Step::RightClick:
            QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
            break;
        case Step::DoubleClick:
            // What a window system delivers: press, release, double-click, release.
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
            break;
        case Step::Drag: {
            const QPoint to = cellCenter(step.toCol, step.toRow);
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
            // Both moves have to come between press and release, as the selection grows only while
            // the button is held.
            QTest::mouseMove(viewport, (at + to) / 2);
            QTest::mouseMove(viewport, to);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
            break;
        }
        case Step::Key:
            QTest::keyClick(grid, step.key, step.modifiers);
            break;
        case Step::Wheel: {
            // The pixel delta is left empty, so the vertical angle alone tells how far the wheel
            // turned.
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, step.angle), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent delivers at once and takes no ownership, so the event can live on the
            // stack.
            QApplication::sendEvent(viewport, &event);
            break;
        }
        case Step::PressBesideCells: {
            // The right edge of the last column, 45 * 17 = 765 when the grid is not scrolled
            // sideways. Ten pixels further is still inside the viewport but over no cell.
            const int right = grid->columnViewportPosition(44) + grid->columnWidth(44);
            const QPoint beside(right + 10, cellCenter(0, 0).y());
            // These two checks keep the case meaningful: a point outside the viewport or over a
            // cell would test something else. A failure leaves perform only, and the test goes on
            // to its expectations.
            ASSERT_LT(beside.x(), viewport->width());
            ASSERT_FALSE(grid->indexAt(beside).isValid());
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, beside);
            break;
        }
        }
    }
};

TEST_P(ViewerGridClick, TogglesTheCurrentCellsMarks)
{
    const ClickCase &c = GetParam();
    showForm();
    // The steps run in order on the same window, each starting from the current cell, selection
    // and marks the previous one left.
    for (const Step &step : c.steps)
        perform(step);

    EXPECT_EQ(grid->currentColumn(), c.current.x());
    EXPECT_EQ(grid->currentRow(), c.current.y());
    EXPECT_EQ(marked(state.ColMarks), c.cols);
    EXPECT_EQ(marked(state.RowMarks), c.rows);
    // A default QRect is null, while even a single cell gives a width and height of 1, so no real
    // selection is skipped here.
    if (!c.selection.isNull()) {
        const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
        // Exactly one range is required before its corners are read; a selection split into pieces
        // fails here.
        ASSERT_EQ(ranges.size(), 1);
        EXPECT_EQ(cells(ranges[0].leftColumn(), ranges[0].topRow(), ranges[0].rightColumn(), ranges[0].bottomRow()),
                  c.selection);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerGridClick, ::testing::ValuesIn(clickCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
