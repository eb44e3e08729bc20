// SPDX-License-Identifier: MIT
// The sector map by keyboard, on the offscreen platform: the arrow keys, Home and End move a
// cursor over the range (row by row through a wrapped track, across tracks) that the status line
// names, + and - zoom, and bad sectors are striped as well as red, in the picture and the legend.
#include "viewer/SectorMapWindow.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Tracks 20 to 22 of head 1: track 20 from sector 3, every track to sector 2F (48 sectors).
constexpr std::int32_t kFirst = 0x20, kLast = 0x22, kEnd = 0x2F;

class SectorMapKeys : public testing::Test {
protected:
    void SetUp() override
    {
        TRangeMap map({kFirst, kLast, 1, 3, kEnd});
        map.Set(0x21, 5, '-');
        map.Set(0x21, 6, '+');
        window.ShowRange(std::move(map), false);
        window.resize(320, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.Grid()->setFocus();
    }
    QString CursorLine() const { return window.findChild<QLabel *>(QStringLiteral("SectorCursor"))->text(); }
    // How many sectors a row of the grid holds: the cells on the first row of track 21.
    int Columns() const
    {
        int columns = 0;
        while (window.CellRect(0x21, columns).top() == window.CellRect(0x21, 0).top())
            ++columns;
        return columns;
    }

    TSectorMapWindow window;
};

TEST_F(SectorMapKeys, ArrowsMoveTheCursorRowByRowAndAcrossTracks)
{
    const int columns = Columns();
    ASSERT_GT(columns, 4);
    ASSERT_LT(columns, kEnd + 1) << "the tracks wrap into rows at this width";
    EXPECT_EQ(window.Cursor(), std::make_pair(kFirst, 3)) << "the range's first sector";
    EXPECT_EQ(CursorLine(), "Cursor: Track 00020 head 1 sector 003: untried");

    struct TStep {
        Qt::Key key;
        std::int32_t track, sector;
    };
    // Track 20 from sector 3: its cells counted from there.
    const std::int32_t firstRows = (kEnd + 1 - 3 + columns - 1) / columns;
    const std::vector<TStep> steps{
        {Qt::Key_Left, kFirst, 3}, // nothing before the first sector
        {Qt::Key_Up, kFirst, 3},
        {Qt::Key_Right, kFirst, 4},
        {Qt::Key_Down, kFirst, 4 + columns}, // the next row of the wrapped track
        {Qt::Key_End, kLast, kEnd},
        {Qt::Key_Right, kLast, kEnd}, // nothing after the last
        {Qt::Key_Down, kLast, kEnd},
        {Qt::Key_Home, kFirst, 3},
        {Qt::Key_Right, kFirst, 4},
    };
    for (const TStep &step : steps) {
        QTest::keyClick(window.Grid(), step.key);
        EXPECT_EQ(window.Cursor(), std::make_pair(step.track, step.sector)) << "key " << step.key;
    }
    // Down from the wrapped track's last row: the first row of the next track, same column.
    const std::int32_t lastRowSecond = 3 + (firstRows - 1) * columns + 1;
    window.SetCursor(kFirst, lastRowSecond);
    QTest::keyClick(window.Grid(), Qt::Key_Down);
    EXPECT_EQ(window.Cursor(), std::make_pair(kFirst + 1, 1));
    QTest::keyClick(window.Grid(), Qt::Key_Up);
    EXPECT_EQ(window.Cursor(), std::make_pair(kFirst, lastRowSecond));
    // Across the track's end and back.
    window.SetCursor(0x21, 0);
    QTest::keyClick(window.Grid(), Qt::Key_Left);
    EXPECT_EQ(window.Cursor(), std::make_pair(kFirst, kEnd));
    QTest::keyClick(window.Grid(), Qt::Key_Right);
    QTest::keyClick(window.Grid(), Qt::Key_Right);
    QTest::keyClick(window.Grid(), Qt::Key_Right);
    QTest::keyClick(window.Grid(), Qt::Key_Right);
    QTest::keyClick(window.Grid(), Qt::Key_Right);
    EXPECT_EQ(window.Cursor(), std::make_pair(0x21, 4));
    QTest::keyClick(window.Grid(), Qt::Key_Right);
    EXPECT_EQ(CursorLine(), "Cursor: Track 00021 head 1 sector 005: bad");
    window.Apply({{0x21, 5, '+'}});
    EXPECT_EQ(CursorLine(), "Cursor: Track 00021 head 1 sector 005: good") << "the line follows the map";
    window.SetJobState(true, 0x21, 5);
    EXPECT_EQ(CursorLine(), "Cursor: Track 00021 head 1 sector 005: being read");

    // A click puts the cursor on the sector clicked.
    QTest::mouseClick(window.Grid(), Qt::LeftButton, {}, window.CellRect(0x22, 7).center());
    EXPECT_EQ(window.Cursor(), std::make_pair(0x22, 7));
}

TEST_F(SectorMapKeys, PlusAndMinusZoom)
{
    const int zoom = window.Zoom();
    QTest::keyClick(window.Grid(), Qt::Key_Plus);
    EXPECT_GT(window.Zoom(), zoom);
    QTest::keyClick(window.Grid(), Qt::Key_Minus);
    QTest::keyClick(window.Grid(), Qt::Key_Minus);
    EXPECT_LT(window.Zoom(), zoom);
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(window.Grid(), Qt::Key_Minus);
    EXPECT_GE(window.CellRect(0x21, 0).width(), 1) << "never below the smallest cell";
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(window.Grid(), Qt::Key_Equal); // + without Shift
    EXPECT_LE(window.Zoom(), 40);
    EXPECT_GT(window.Zoom(), zoom);
}

// The colours in a cell, its frame's ring left out.
std::set<QRgb> ColoursIn(const QImage &image, const QRect &cell)
{
    std::set<QRgb> colours;
    for (int y = cell.top() + 1; y < cell.bottom(); ++y)
        for (int x = cell.left() + 1; x < cell.right(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

TEST_F(SectorMapKeys, BadSectorsAreStripedInThePictureAndTheLegend)
{
    window.Grid()->clearFocus(); // no cursor drawn
    const QImage image = window.Grid()->grab().toImage();
    const QRect bad = window.CellRect(0x21, 5), good = window.CellRect(0x21, 6);
    EXPECT_EQ(ColoursIn(image, bad), (std::set<QRgb>{TSectorMapWindow::kBad.rgb(), TSectorMapWindow::kBadHatch.rgb()}));
    EXPECT_EQ(ColoursIn(image, good), (std::set<QRgb>{TSectorMapWindow::kGood.rgb()}));
    EXPECT_EQ(image.pixelColor(bad.center()), TSectorMapWindow::kBad) << "the middle keeps the plain colour";
    const QImage swatch = window.findChild<QLabel *>(QStringLiteral("LegendSwatchBad"))->grab().toImage();
    EXPECT_TRUE(ColoursIn(swatch, swatch.rect().adjusted(1, 1, -1, -1)).count(TSectorMapWindow::kBadHatch.rgb()));

    // With the focus the cursor is drawn round its cell, the middle left as it is.
    window.SetCursor(0x21, 6);
    window.Grid()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Grid()->hasFocus(); }));
    const QImage focused = window.Grid()->grab().toImage();
    EXPECT_EQ(focused.pixelColor(good.topLeft()), QColor(Qt::white));
    EXPECT_EQ(focused.pixelColor(good.topLeft() - QPoint(1, 1)), QColor(Qt::black));
    EXPECT_EQ(focused.pixelColor(good.center()), TSectorMapWindow::kGood);
}

} // namespace
