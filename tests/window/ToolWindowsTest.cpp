// SPDX-License-Identifier: MIT
// The tool windows (Sector Map, Received Bytes, the find box) on the real window: they open beside
// the main window, never over its menu bar and fields, with the focus; Escape, Ctrl+W and Close
// close them and hand the focus back; the place the user left one in is where it opens next run,
// unless that place is on no screen. The placing itself over screens of other sizes too.
#include "WindowHarness.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"
#include "window/ToolPlacement.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Failures name a rectangle by its corner and size.
void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

namespace {

struct TPlaceCase {
    const char *name;
    QRect screen, mainFrame;
    QSize frame;
    QRect expected;
    QSize least = {250, 150};
};

// A main window of 760 by 560 whose menu bar and fields end 110 pixels below its frame's top,
// the log from there to 500.
TEST(ToolPlacement, BesideTheMainWindowWhereTheScreenHasRoom)
{
    const TPlaceCase cases[] = {
        {"right", {0, 0, 1600, 1000}, {100, 50, 760, 560}, {500, 400}, {860, 50, 500, 400}},
        {"right, held on the screen", {0, 0, 1600, 1000}, {100, 500, 760, 560}, {500, 600}, {860, 400, 500, 600}},
        {"left", {0, 0, 1600, 1000}, {800, 50, 760, 560}, {500, 400}, {300, 50, 500, 400}},
        {"below", {0, 0, 1000, 1000}, {100, 0, 760, 560}, {500, 400}, {100, 560, 500, 400}},
        {"right, narrower", {0, 0, 1600, 1000}, {420, 50, 760, 560}, {520, 400}, {1180, 50, 420, 400}},
        {"left, narrower", {0, 0, 1600, 1000}, {440, 50, 760, 560}, {520, 400}, {0, 50, 440, 400}},
        {"below, lower", {0, 0, 1000, 1000}, {100, 0, 760, 700}, {500, 400}, {100, 700, 500, 300}},
        {"over the log's right edge", {0, 0, 800, 600}, {0, 0, 760, 560}, {300, 200}, {500, 110, 300, 200}},
        {"over the log's left edge", {0, 0, 800, 600}, {40, 0, 760, 560}, {300, 200}, {0, 110, 300, 200}},
        {"over the log, shrunk to it", {0, 0, 800, 600}, {0, 0, 760, 560}, {900, 700}, {0, 110, 800, 390}},
        {"wider than the room beside", {0, 0, 1600, 1000}, {430, 200, 760, 560}, {660, 460}, {0, 310, 660, 390}, {620, 300}},
        {"on a screen left of the first", {-1280, 0, 1280, 1024}, {-1260, 100, 760, 560}, {500, 400}, {-500, 100, 500, 400}},
    };
    for (const TPlaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect keep(c.mainFrame.left(), c.mainFrame.top(), c.mainFrame.width(), 110);
        const QRect log(c.mainFrame.left(), c.mainFrame.top() + 110, 737, 390);
        const QRect placed = PlaceBeside(c.screen, c.mainFrame, keep, log, c.frame, c.least);
        EXPECT_EQ(placed, c.expected);
        EXPECT_FALSE(placed.intersects(keep));
        EXPECT_TRUE(c.screen.contains(placed));
    }
}

QRect GlobalRect(const QWidget *widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// Each tool: how it is opened and the window it is.
struct TTool {
    const char *name;
    QAction *TMainForm::*action;
    const char *window;
};
const TTool kTools[] = {
    {"Sector Map", &TMainForm::SectorMap1, "SectorMapWindow"},
    {"Received Bytes", &TMainForm::ReceivedBytes1, "ReceivedBytesWindow"},
    {"Find in Log", &TMainForm::FindInLog1, "LogFind"},
};

QWidget *Open(TMainForm &window, const TTool &tool)
{
    (window.*tool.action)->trigger();
    QWidget *opened = window.findChild<QWidget *>(QString::fromLatin1(tool.window));
    if (opened)
        WaitUntil([&] { return QApplication::activeWindow() == opened; }, 5000);
    return opened;
}

TEST(ToolWindows, OpenBesideWithTheFocusAndCloseByEscapeCtrlWAndClose)
{
    auto window = MakeWindow();
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == window.get(); }));
    const QRect keep = GlobalRect(window->menuBar()).united(GlobalRect(window->Panel1));
    for (const TTool &tool : kTools) {
        SCOPED_TRACE(tool.name);
        // Each way of closing, the window opened anew each time.
        for (const char *way : {"Escape", "Ctrl+W", "Close"}) {
            SCOPED_TRACE(way);
            QWidget *opened = Open(*window, tool);
            ASSERT_NE(opened, nullptr);
            ASSERT_TRUE(opened->isVisible());
            EXPECT_EQ(QApplication::activeWindow(), opened) << "the tool has the focus";
            EXPECT_FALSE(opened->frameGeometry().intersects(keep))
                << "over the menu bar or the fields: " << testing::PrintToString(opened->frameGeometry());
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_EQ(focus->window(), opened);
            if (QByteArray(way) == "Escape")
                QTest::keyClick(focus, Qt::Key_Escape);
            else if (QByteArray(way) == "Ctrl+W")
                QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
            else
                opened->findChild<QPushButton *>(QStringLiteral("CloseTool"))->click();
            EXPECT_FALSE(opened->isVisible());
            EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == window.get(); }, 5000))
                << "the focus is back on the main window";
        }
    }
}

TEST(ToolWindows, OpenWhereTheUserLeftThemUnlessThatIsOffEveryScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(screen.left() + 30, screen.top() + 40, 330, 260);
    {
        auto window = MakeWindow();
        for (const TTool &tool : kTools) {
            QWidget *opened = Open(*window, tool);
            ASSERT_NE(opened, nullptr);
            opened->move(left.topLeft());
            opened->resize(left.size().expandedTo(opened->minimumSizeHint()));
            ASSERT_TRUE(WaitUntil([&] { return opened->pos() == left.topLeft(); }, 5000));
            if (&tool != &kTools[2]) // the last one stays open as the program ends
                opened->close();
        }
        window->close();
    }
    auto window = MakeWindow();
    for (const TTool &tool : kTools) {
        SCOPED_TRACE(tool.name);
        QWidget *opened = Open(*window, tool);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->pos(), left.topLeft());
        EXPECT_EQ(opened->size(), left.size().expandedTo(opened->minimumSizeHint()));
        opened->close();
    }

    // A place on no screen (a screen since unplugged) is ignored: the tool opens beside.
    window.reset();
    const QRect gone(screen.right() + 4000, screen.bottom() + 4000, 400, 300);
    for (const char *key : {"SectorMap", "ReceivedBytes", "FindInLog"})
        AppSettings()->setValue(SettingsKeys::kToolPlaces + QLatin1Char('/') + QLatin1String(key), gone);
    window = MakeWindow();
    const QRect keep = GlobalRect(window->menuBar()).united(GlobalRect(window->Panel1));
    for (const TTool &tool : kTools) {
        SCOPED_TRACE(tool.name);
        QWidget *opened = Open(*window, tool);
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(screen.intersects(opened->frameGeometry()));
        EXPECT_FALSE(opened->frameGeometry().intersects(keep));
    }
}

} // namespace
