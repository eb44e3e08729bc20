// SPDX-License-Identifier: MIT
// Laying log text out over the grid, and toggling marks, on a fresh state per case.
#include "viewer/GridLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One run of the layout: the texts of successive showings go into one state, then the cells and
// the final position are compared.
struct LayoutCase {
    const char *name;
    std::vector<QString> showings;  // text laid out by each showing, in order
    // Expected grid, one string per row from row 0; a space stands for a cell
    // never written. Rows past the list must be entirely empty.
    std::vector<QString> picture;
    // Where the next character would go after the last showing. The row keeps counting below the
    // grid, so it can be 200 or more.
    int gridCol;
    int gridRow;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase; otherwise failures would print the raw bytes of the case.
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

QString repeated(const QString &piece, int times) { return piece.repeated(times); }

// 'A'..'Z' over and over, so a misplaced cell shows up.
QString letters(int count)
{
    QString s;
    // 45 is no multiple of 26, so wrapped rows start differently: row 0 with A, row 1 with letter
    // 45, and 45 % 26 = 19 gives T.
    for (int i = 0; i < count; ++i)
        s += QChar('A' + i % 26);
    return s;
}

std::vector<LayoutCase> layoutCases()
{
    // Exactly one row. The wrap happens right after the 45th character, leaving the position at
    // column 0 of row 1, so a line break that follows moves on to row 2 and row 1 stays empty.
    const QString line45 = letters(45);
    // 45 + 45 + 10 letters, so the text ends at column 10 of row 2.
    const QString text100 = letters(100);
    const std::vector<QString> rowsOfR(TGridState::RowCount, QStringLiteral("R"));
    const std::vector<QString> fullRows(TGridState::RowCount, repeated("R", 45));
    // A lone CR returns to column 0 and erases nothing, so XY replaces AB and CD stays. A lone LF
    // goes down in the same column, so C lands in column 2. In the mid-row case the first showing
    // ends at column 1 of row 1, where the second puts its AB, giving CAB. With 250 lines already
    // counted, the first Z belongs to row 250 and the second to row 251.
    return {
        {"EmptyTextChangesNothing", {QString()}, {}, 0, 0},
        {"CrLfStartsNextRow", {QStringLiteral("AB\r\nC")}, {"AB", "C"}, 1, 1},
        {"FullLineThenCrLfLeavesRowEmpty", {line45 + "\r\nX"}, {line45, "", "X"}, 1, 2},
        {"LongTextWrapsAtColumn45", {text100}, {text100.left(45), text100.mid(45, 45), text100.mid(90)}, 10, 2},
        {"LoneCrOverwritesFromColumn0", {QStringLiteral("ABCD\rXY")}, {"XYCD"}, 2, 0},
        {"LoneLfKeepsColumn", {QStringLiteral("AB\nCD")}, {"AB", "  CD"}, 4, 1},
        {"LfRightAfterWrapSkipsARow", {line45 + "\nX"}, {line45, "", "X"}, 1, 2},
        {"GlyphsKeptAsGiven", {QStringLiteral("\u2554\u2550\u263A\u00E9")}, {"\u2554\u2550\u263A\u00E9"}, 4, 0},
        {"SecondShowingGoesBelowFirst", {QStringLiteral("AB\r\n"), QStringLiteral("AB\r\n")}, {"AB", "AB"}, 0, 2},
        {"SecondShowingContinuesMidRow", {QStringLiteral("AB\r\nC"), QStringLiteral("AB\r\nC")}, {"AB", "CAB", "C"}, 1, 2},
        {"RowsPastGridAreCountedNotShown", {repeated("R\r\n", 250), QStringLiteral("Z\r\nZ")}, rowsOfR, 1, 251},
        {"WrappedTextPastGridIsCounted", {repeated("R", 45 * 300)}, fullRows, 0, 300},
    };
}

// The instantiation registers this suite as Cases/ViewerLayout, apart from the plain ViewerLayout
// test below, which does not use this fixture.
class ViewerLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ViewerLayout, PlacesCharactersAndAdvances)
{
    const LayoutCase &c = GetParam();
    auto state = std::make_unique<TGridState>();
    // What a view would show if it only followed the reported cells.
    std::vector<QString> mirror(TGridState::ColCount * TGridState::RowCount);
    for (const QString &text : c.showings)
        LayOutText(*state, text, [&](int col, int row, const QString &cell) {
            // A failed ASSERT leaves only the lambda, so the bad cell is not written to the mirror
            // while the layout runs on.
            ASSERT_TRUE(col >= 0 && col < TGridState::ColCount && row >= 0 && row < TGridState::RowCount);
            // Row by row, as in Cells, or the comparison below would not match: column 2 of row 1
            // is index 47.
            mirror[row * TGridState::ColCount + col] = cell;
        });

    for (int row = 0; row < TGridState::RowCount; ++row) {
        const QString expectedRow = row < int(c.picture.size()) ? c.picture[row] : QString();
        for (int col = 0; col < TGridState::ColCount; ++col) {
            const QString expected = col < expectedRow.size() && expectedRow[col] != u' ' ? QString(expectedRow[col])
                                                                                          : QString();
            EXPECT_EQ(state->cell(col, row), expected) << "cell col " << col << " row " << row;
        }
    }
    // A cell changed without a report would still be empty or old in the mirror, and a report that
    // the state does not hold would differ as well.
    EXPECT_EQ(mirror, state->Cells);
    EXPECT_EQ(state->GridCol, c.gridCol);
    EXPECT_EQ(state->GridRow, c.gridRow);
}

// GoogleTest requires these names to be unique within the suite and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ViewerLayout, ::testing::ValuesIn(layoutCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ViewerLayout, LaterTextReplacesCellsItReachesAndKeepsTheRest)
{
    auto state = std::make_unique<TGridState>();
    LayOutText(*state, QStringLiteral("ABCDEF\r\nGHI"));
    // Moving the position back by hand clears no cell, so the second text runs over the first.
    state->GridCol = 0;
    state->GridRow = 0;
    LayOutText(*state, QStringLiteral("xy"));
    EXPECT_EQ(state->cell(0, 0), "x");
    EXPECT_EQ(state->cell(1, 0), "y");
    EXPECT_EQ(state->cell(2, 0), "C");
    EXPECT_EQ(state->cell(2, 1), "I");
}

TEST(ViewerMarks, ClickFlipsColumnAndRowOfTheCell)
{
    auto state = std::make_unique<TGridState>();
    ToggleMarks(*state, 3, 5);
    EXPECT_TRUE(state->ColMarks[3]);
    EXPECT_TRUE(state->RowMarks[5]);
    EXPECT_FALSE(state->ColMarks[5]);
    EXPECT_FALSE(state->RowMarks[3]);
    // Either mark is enough: column 3 is marked though row 0 is not.
    EXPECT_TRUE(IsMarked(*state, 3, 0));   // marked column
    EXPECT_TRUE(IsMarked(*state, 40, 5));  // marked row
    EXPECT_FALSE(IsMarked(*state, 4, 4));

    ToggleMarks(*state, 4, 5);  // row 5 flips back, column 4 joins column 3
    EXPECT_TRUE(state->ColMarks[3]);
    EXPECT_TRUE(state->ColMarks[4]);
    EXPECT_FALSE(state->RowMarks[5]);
    EXPECT_FALSE(IsMarked(*state, 40, 5));

    // Columns 3 and 4 are marked here and no row is. The first click clears column 3 and marks row
    // 5, the second clears column 4 and row 5 again.
    ToggleMarks(*state, 3, 5);
    ToggleMarks(*state, 4, 5);
    for (bool mark : state->ColMarks)
        EXPECT_FALSE(mark);
    for (bool mark : state->RowMarks)
        EXPECT_FALSE(mark);
}

// Marks reach column 100 and row 500, well beyond the 45 by 200 cells of the grid.
TEST(ViewerMarks, WholeMarkRangeIsUsableAndOutsideIsIgnored)
{
    auto state = std::make_unique<TGridState>();
    ToggleMarks(*state, 100, 500);
    EXPECT_TRUE(state->ColMarks[100]);
    EXPECT_TRUE(state->RowMarks[500]);
    EXPECT_TRUE(IsMarked(*state, 100, 0));

    // The copy is taken after the valid click, so the comparison also shows that the ignored
    // clicks left its marks in place.
    auto untouched = std::make_unique<TGridState>(*state);
    for (auto [col, row] : {std::pair{-1, -1}, std::pair{101, 501}})
        ToggleMarks(*state, col, row);
    EXPECT_EQ(state->ColMarks, untouched->ColMarks);
    EXPECT_EQ(state->RowMarks, untouched->RowMarks);
    EXPECT_FALSE(IsMarked(*state, -1, 501));
}

} // namespace
