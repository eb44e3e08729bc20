// SPDX-License-Identifier: MIT
// The viewer window itself: its place, its controls, when it lays the log out, how cells look.
#include "ViewerFixture.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Position and size are checked on the frame, which counts the title bar and borders as well as
// the client area, so 855 by 608 is what the window takes up on the screen.
TEST_F(ViewerForm, WindowOpensAtItsPlaceWithItsOuterSize)
{
    showForm();
    // The pending window events are handled first, so that the geometry read below is the one the
    // window settled at.
    QApplication::processEvents();
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->frameGeometry(), QRect(125, 169, 855, 608));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
}

// Each control is looked up by its object name and compared with the table. SGrid is neither a
// label nor an edit, so its empty text in the table is not compared with anything.
TEST_F(ViewerForm, ControlsSitWhereTheyBelong)
{
    struct Expected {
        const char *name;
        QRect geometry;
        QString text;
    };
    const Expected controls[] = {
        {"SGrid", QRect(7, 48, 834, 297), {}},
        {"Label1", QRect(8, 352, 76, 20), QStringLiteral("Команда")},
        {"Edit1", QRect(8, 376, 257, 21), QStringLiteral("Edit1")},
        {"Edit2", QRect(296, 376, 457, 21), QStringLiteral("Edit2")},
    };
    for (const Expected &c : controls) {
        // All controls share the same assertion lines, so the trace adds the control's name to a
        // failure message.
        SCOPED_TRACE(c.name);
        const QWidget *w = form->findChild<QWidget *>(QString::fromLatin1(c.name));
        // A missing control ends the test here, because the next lines dereference the pointer;
        // the controls after it in the table then go unchecked.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.geometry);
        if (const auto *label = qobject_cast<const QLabel *>(w)) {
            EXPECT_EQ(label->text(), c.text);
        }
        if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
            EXPECT_EQ(edit->text(), c.text);
        }
    }
    const QFont labelFont = form->Label1->font();
    // A font whose size was set in points reports a pixel size of -1, so this also requires the
    // size to be given in pixels.
    EXPECT_EQ(labelFont.pixelSize(), 16);
    EXPECT_TRUE(labelFont.bold());
    EXPECT_EQ(form->Edit1->font().pixelSize(), 11);
    EXPECT_FALSE(form->Edit1->font().bold());
}

// The shape is checked before the window is shown, the reaction to keys and mouse after it. 45
// columns of 17 pixels take 765 of the grid's 834, while 200 rows of 15 need 3000 against a height
// of 297, so the rows have to scroll and the columns do not.
TEST_F(ViewerForm, GridHasFixedCellsWithoutHeadersAndIsReadOnly)
{
    EXPECT_EQ(grid->columnCount(), 45);
    EXPECT_EQ(grid->rowCount(), 200);
    EXPECT_TRUE(grid->horizontalHeader()->isHidden());
    EXPECT_TRUE(grid->verticalHeader()->isHidden());
    EXPECT_EQ(grid->columnWidth(0), 17);
    EXPECT_EQ(grid->columnWidth(44), 17);
    EXPECT_EQ(grid->rowHeight(0), 15);
    EXPECT_EQ(grid->rowHeight(199), 15);
    EXPECT_TRUE(grid->showGrid());
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(grid->currentRow(), 0);

    // One log glyph has to fit its cell.
    const QFontMetrics metrics(grid->font());
    EXPECT_LE(metrics.horizontalAdvance(QChar(0x2588)), 17 - 2);
    EXPECT_LE(metrics.height(), 15);

    // The text must be set before the showing that lays it out. A lands in column 0 and X in
    // column 1 of row 0.
    logText = QStringLiteral("AX");
    showForm();
    QTest::keyClick(grid, Qt::Key_X);
    EXPECT_EQ(grid->currentColumn(), 0);  // typing does not jump to a matching cell
    // A double-click opens a cell editor in an item view whose edit triggers allow it. For plain
    // text that editor is a line edit below the grid in the widget tree, which is what the search
    // afterwards looks for.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(1, 0));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(1, 0));
    EXPECT_EQ(grid->findChild<QLineEdit *>(), nullptr);  // no cell editor opened
    EXPECT_EQ(cellText(1, 0), "X");
}

TEST_F(ViewerForm, ScrollsOnlyWhenSmallerThanItsControls)
{
    showForm();
    auto *scroll = form->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());

    // The grid reaches 7 + 834 = 841 pixels across and the edits 376 + 21 = 397 down, so 400 by
    // 300 is too small both ways and both bars are needed.
    form->resize(400, 300);
    QApplication::processEvents();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
}

TEST_F(ViewerForm, TabGoesFromGridToEdit1ToEdit2)
{
    showForm();
    form->activateWindow();
    // The application has a focus widget only while one of its windows is active, and the key
    // clicks below are sent to that widget, so the test stops if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    grid->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit2);
}

TEST_F(ViewerForm, EachShowingLaysTheCurrentTextOutBelowTheLast)
{
    logText = QStringLiteral("AB\r\n");  // read when shown, not when built
    showForm();
    EXPECT_EQ(cellText(0, 0), "A");
    EXPECT_EQ(cellText(1, 0), "B");
    EXPECT_EQ(cellText(0, 1), "");
    // The trailing line break has already moved the position on, so the next showing starts at row
    // 1.
    EXPECT_EQ(state.GridRow, 1);

    // Without hiding first, the next show would not count as a new showing and CD would not be
    // laid out.
    form->hide();
    logText = QStringLiteral("CD\r\n");
    showForm();
    EXPECT_EQ(cellText(0, 0), "A");
    EXPECT_EQ(cellText(0, 1), "C");
    EXPECT_EQ(cellText(1, 1), "D");
    EXPECT_EQ(state.GridRow, 2);
}

TEST_F(ViewerForm, ShowingAVisibleWindowAgainLaysNothingOut)
{
    logText = QStringLiteral("AB\r\n");
    showForm();
    ASSERT_EQ(state.GridRow, 1);
    form->show();
    form->raise();
    form->activateWindow();
    // Restoring a minimized window can bring show events from the window system. If one counted as
    // a showing, AB would be laid out again in row 1 and GridRow would become 2.
    form->showMinimized();
    QApplication::processEvents();
    form->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(state.GridRow, 1);
    EXPECT_EQ(cellText(0, 1), "");
}

// The first showing leaves the position at row 250, already below the grid's 200 rows. The second
// goes on from there to 500 and changes no cell.
TEST_F(ViewerForm, TextPastTheLastRowIsCountedNotShown)
{
    logText = QStringLiteral("R\r\n").repeated(250);
    showForm();
    form->hide();
    showForm();
    EXPECT_EQ(grid->rowCount(), 200);
    EXPECT_EQ(cellText(0, 199), "R");
    EXPECT_EQ(cellText(1, 199), "");
    EXPECT_EQ(state.GridRow, 500);
}

class ViewerFormPaint : public ViewerForm
{
protected:
    QColor pixelIn(const QImage &image, int col, int row, QPoint offset) const
    {
        // visualRect is in viewport coordinates, so the image has to be a grab of the viewport,
        // taken at the current scroll position.
        return image.pixelColor(grid->visualRect(cellIndex(col, row)).topLeft() + offset);
    }
};

TEST_F(ViewerFormPaint, MarkedColumnsAndRowsAreBlueWithGreenTextUnlessSelected)
{
    const QChar block(0x2588);  // a glyph that fills its middle, so its colour can be sampled
    logText = QString(6, block) + QStringLiteral("\r\n") + QString(6, block);
    showForm();
    // setCurrentCell takes the row first, the reverse of the column-first helpers used elsewhere
    // in these tests.
    grid->setCurrentCell(2, 3);  // moving the current cell clicks: column 3 and row 2 marked
    ASSERT_TRUE(state.ColMarks[3]);
    ASSERT_TRUE(state.RowMarks[2]);

    const QImage image = grid->viewport()->grab().toImage();
    // A point near the corner shows the background; the middle of a 17 by 15 cell falls on the
    // glyph if there is one.
    const QPoint edge(1, 1);
    const QPoint middle(7, 7);
    const QColor blue(Qt::blue);
    EXPECT_EQ(pixelIn(image, 3, 10, edge), blue);  // marked column
    EXPECT_EQ(pixelIn(image, 20, 2, edge), blue);  // marked row
    EXPECT_NE(pixelIn(image, 20, 10, edge), blue); // neither
    EXPECT_NE(pixelIn(image, 3, 2, edge), blue);   // selected: standard highlight

    // Qt's offscreen platform on Windows (the suite's Wine runs) has no fonts and draws no text.
    if (QFontDatabase::families().isEmpty())
        GTEST_SKIP() << "this platform draws no text";
    const QColor markedText = pixelIn(image, 3, 0, middle);
    EXPECT_GT(markedText.green(), 200);
    EXPECT_LT(markedText.red(), 60);
    EXPECT_LT(markedText.blue(), 60);
    const QColor plainText = pixelIn(image, 2, 0, middle);
    EXPECT_LT(plainText.green(), 100);
    EXPECT_NE(plainText, pixelIn(image, 2, 0, edge));  // the glyph is drawn at all
}

} // namespace
