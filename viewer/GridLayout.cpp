// SPDX-License-Identifier: MIT
#include "viewer/GridLayout.h"

// Types text into a fixed grid and keeps the column and row marks that highlight it. The cursor
// lives in the state, so text split over several calls continues where the last one ended.
void LayOutText(TGridState &state, const QString &text, const TCellSink &onCell)
{
    for (const QChar ch : text) {
        // A line feed keeps the column: "ab", line feed, "c" puts c in column 2 of the next row.
        if (ch == QChar(10)) {
            ++state.GridRow;
        } else if (ch == QChar(13)) {
            state.GridCol = 0;
        } else {
            const int col = state.GridCol;
            const int row = state.GridRow;
            // GridCol is always within the row here; rows past the grid are only counted.
            if (row >= 0 && row < TGridState::RowCount) {
                QString &cell = state.Cells[row * TGridState::ColCount + col];
                cell = QString(ch);
                if (onCell)
                    onCell(col, row, cell);
            }
            ++state.GridCol;
        }
        // Wraps as soon as the last column fills, so a full line followed by CR LF leaves an empty
        // row.
        if (state.GridCol == TGridState::ColCount) {
            ++state.GridRow;
            state.GridCol = 0;
        }
    }
}

// An index out of range, such as -1, leaves its own axis alone while the other still toggles.
void ToggleMarks(TGridState &state, int col, int row)
{
    if (col >= 0 && col < TGridState::ColMarkCount)
        state.ColMarks[col] = !state.ColMarks[col];
    if (row >= 0 && row < TGridState::RowMarkCount)
        state.RowMarks[row] = !state.RowMarks[row];
}

bool IsMarked(const TGridState &state, int col, int row)
{
    const bool colMarked = col >= 0 && col < TGridState::ColMarkCount && state.ColMarks[col];
    const bool rowMarked = row >= 0 && row < TGridState::RowMarkCount && state.RowMarks[row];
    return colMarked || rowMarked;
}

TGridState &ProgramGridState()
{
    static TGridState state;
    return state;
}
