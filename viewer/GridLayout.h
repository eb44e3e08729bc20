// SPDX-License-Identifier: MIT
// Laying the log text out over the viewer grid, and the column/row marks the
// user toggles by clicking. No widgets here, so the tests drive it directly.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct TGridState {
    static constexpr int ColCount = 45;   // grid columns; GridCol wraps here
    static constexpr int RowCount = 200;  // grid rows; text laid out lower is not shown
    static constexpr int ColMarkCount = 101;
    static constexpr int RowMarkCount = 501;

    // Where the next character goes. GridRow keeps counting past the last row.
    std::int32_t GridCol = 0;
    std::int32_t GridRow = 0;
    std::array<bool, ColMarkCount> ColMarks{};
    std::array<bool, RowMarkCount> RowMarks{};
    // Cell texts, row-major; an empty string is a cell never written.
    std::vector<QString> Cells = std::vector<QString>(ColCount * RowCount);

    const QString &cell(int col, int row) const { return Cells[row * ColCount + col]; }
};

// Told about every cell LayOutText writes, so a view can follow the state.
using TCellSink = std::function<void(int col, int row, const QString &text)>;

// Places each character of text at (GridCol, GridRow) and advances: LF moves one
// row down, CR back to column 0, and a full row wraps to the next one. Cells not
// reached keep their content; nothing is ever cleared.
void LayOutText(TGridState &state, const QString &text, const TCellSink &onCell = {});

// A click on cell (col, row): flips the column's mark, then the row's.
void ToggleMarks(TGridState &state, int col, int row);

// True when the cell's column or row is marked.
bool IsMarked(const TGridState &state, int col, int row);

// The one state the viewer window works on for the whole run of the program.
TGridState &ProgramGridState();
