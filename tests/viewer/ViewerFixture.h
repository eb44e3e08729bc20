// SPDX-License-Identifier: MIT
// A real viewer window on the offscreen platform, over a freshly cleared program-wide state.
#pragma once

#include "viewer/GridLayout.h"
#include "viewer/Unit1.h"

#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

class ViewerForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program never resets this state; each test starts from a clean one.
        ProgramGridState() = TGridState{};
        form = std::make_unique<TForm1>([this] { return logText; });
        grid = form->findChild<QTableWidget *>(QStringLiteral("SGrid"));
        ASSERT_NE(grid, nullptr);
    }

    void showForm()
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    QModelIndex cellIndex(int col, int row) const { return grid->model()->index(row, col); }
    QPoint cellCenter(int col, int row) const { return grid->visualRect(cellIndex(col, row)).center(); }
    QString cellText(int col, int row) const
    {
        const QTableWidgetItem *item = grid->item(row, col);
        return item ? item->text() : QString();
    }

    QString logText;
    std::unique_ptr<TForm1> form;
    QTableWidget *grid = nullptr;
    TGridState &state = ProgramGridState();
};
