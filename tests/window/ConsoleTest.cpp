// SPDX-License-Identifier: MIT
// The window as a serial console on a pseudo-terminal with the simulated drive at the far end.
#include "WindowHarness.h"

#include "common/SimDrive.h"
#include "link/SerialLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the real main window through clicks and key presses against a simulated drive and
// compares what the widgets show with the bytes the drive received. A drive is made before the
// window, because the window is given the drive's port path. Checks on sent bytes wait until
// enough have arrived and then compare the whole stream, so a missing byte and an extra one both
// fail. The table of enabled states serves the connect test and the port error test alike.
struct StateRow {
    const char *name;
    bool closed, open;
};

const StateRow kStateTable[] = {
    {"btnConnect", true, false}, {"cbPort", true, false},   {"btnDisconnect", false, true},
    {"btnSend", false, true},    {"btnClear", false, true}, {"cbSetDTR", false, true},
    {"cbSetRTS", false, true},   {"cbCRLF", false, true},   {"Edit1", false, true},
    {"cbBaudRate", true, true},
};

// Looks widgets up by object name and uses the result directly, so a row's name must be that of an
// existing child of the window.
void ExpectState(TMainForm &window, bool open)
{
    for (const StateRow &row : kStateTable)
        EXPECT_EQ(window.findChild<QWidget *>(QLatin1String(row.name))->isEnabled(), open ? row.open : row.closed)
            << row.name << (open ? " (open)" : " (closed)");
    // Hidden in both states, although its enabled flag still follows the table.
    EXPECT_FALSE(window.cbCRLF->isVisible());
    // The line's background comes from the application palette: the Base colour when open, the
    // Button colour when closed, so a closed line looks greyed.
    const QColor base = window.Edit1->palette().color(QPalette::Base);
    EXPECT_EQ(base, QApplication::palette().color(open ? QPalette::Base : QPalette::Button));
}

} // namespace

TEST(Console, ConnectAndDisconnectFollowTheStateTable)
{
    SimDrive drive;
    auto window = MakeWindow(drive.portPath());
    EXPECT_NE(window->cbPort->findText(drive.portPath()), -1) << "the offered port is listed";
    EXPECT_EQ(window->cbPort->currentIndex(), 0) << "the first port is selected";
    ExpectState(*window, false);

    ASSERT_TRUE(Connect(*window, drive.portPath()));
    ExpectState(*window, true);
    EXPECT_TRUE(window->SerialLink1->PortConnected());
    // Focus can be had only in an active window; where the test platform activates none, the
    // second half lets the check pass.
    EXPECT_TRUE(window->Edit1->hasFocus() || !window->isActiveWindow());

    window->cbSetDTR->setChecked(false); // the user unchecks a line while connected
    window->btnDisconnect->click();
    ExpectState(*window, false);
    EXPECT_FALSE(window->SerialLink1->PortConnected());
    EXPECT_FALSE(window->cbSetDTR->isChecked()) << "the boxes keep their state while closed";

    ASSERT_TRUE(Connect(*window, drive.portPath()));
    EXPECT_TRUE(window->cbSetDTR->isChecked() && window->cbSetRTS->isChecked()) << "checked again at connect";
    window->btnDisconnect->click();
}

TEST(Console, SendAndEnterPutExactlyTheLineAndOneCarriageReturnOnTheWire)
{
    SimDrive drive;
    auto window = MakeWindow(drive.portPath());
    ASSERT_TRUE(Connect(*window, drive.portPath()));

    window->Edit1->setText("/2");
    window->btnSend->click();
    EXPECT_TRUE(window->Edit1->text().isEmpty());
    QTest::keyClicks(window->Edit1, "xyz");
    QTest::keyClick(window->Edit1, Qt::Key_Return);
    EXPECT_TRUE(window->Edit1->text().isEmpty());
    window->btnSend->click(); // an empty box sends a lone carriage return
    window->Button3->click(); // Enter T: the single byte 26

    // Nine bytes: "/2" and "xyz" with a carriage return each (3 + 4), the lone return of the empty
    // box, and the byte 26.
    const QByteArray expected = QByteArray("/2\rxyz\r\r\x1A");
    EXPECT_TRUE(WaitUntil([&] { return drive.received().size() >= expected.size(); }));
    EXPECT_EQ(drive.received(), expected);
    EXPECT_TRUE(window->Button4->isEnabled());

    // Closed: nothing goes out.
    window->btnDisconnect->click();
    window->Edit1->setText("lost");
    window->btnSend->click();
    window->Button3->click();
    // Nothing is expected, so there is no condition to wait for; a fixed time lets stray bytes
    // arrive before the comparison.
    Pump(200);
    EXPECT_EQ(drive.received(), expected);
}

TEST(Console, UpAndDownRecallTypedLinesAndEnterSendsWhatTheLineShows)
{
    SimDrive drive;
    auto window = MakeWindow(drive.portPath());
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    QLineEdit *line = window->Edit1;
    QTest::keyClicks(line, "/2");
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClicks(line, "help");
    window->btnSend->click(); // Send counts as well as Enter

    QTest::keyClicks(line, "s1");
    // With "/2" and "help" sent and "s1" typed but not sent, Up goes to "help", then "/2", and a
    // third Up stays on the oldest. Down comes back through "help" to the unsent "s1".
    const std::pair<Qt::Key, const char *> keys[] = {
        {Qt::Key_Up, "help"}, {Qt::Key_Up, "/2"}, {Qt::Key_Up, "/2"}, {Qt::Key_Down, "help"}, {Qt::Key_Down, "s1"},
    };
    for (const auto &[key, shows] : keys) {
        QTest::keyClick(line, key);
        EXPECT_EQ(line->text(), shows);
    }
    // Two steps up from "s1" pass "help" and stop at "/2", so the typed x makes "/2x".
    QTest::keyClick(line, Qt::Key_Up);
    QTest::keyClick(line, Qt::Key_Up);
    QTest::keyClicks(line, "x"); // a recalled line can be edited before it is sent
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(line->text().isEmpty());
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(line->text(), "/2x");

    const QByteArray expected = "/2\rhelp\r/2x\r";
    EXPECT_TRUE(WaitUntil([&] { return drive.received().size() >= expected.size(); }));
    // The wait above ends as soon as the expected length is there; this extra time would let
    // surplus bytes show.
    Pump(100);
    EXPECT_EQ(drive.received(), expected) << "recalling sends nothing; Enter sends the line as it stands";
}

TEST(Console, TypedCommandShowsTheDrivesAnswerAndPromptInTheLog)
{
    SimDrive drive;
    auto window = MakeWindow(drive.portPath());
    ASSERT_TRUE(Connect(*window, drive.portPath()));

    TypeLine(*window, "/2");
    EXPECT_TRUE(WaitUntil([&] { return LogText(*window).endsWith("2>"); })) << LogText(*window).toStdString();
    TypeLine(*window, "hello");
    // Two prompts: the one after "/2" and the one after the answer to "hello", so the whole answer
    // is in the log when it is examined.
    EXPECT_TRUE(WaitUntil([&] { return LogText(*window).count("2>") == 2; }));
    const QString log = LogText(*window);
    EXPECT_TRUE(log.startsWith("/2\n2>hello\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Error")) << "an unknown command gets an error line";
    EXPECT_EQ(window->ReplyTextNow(), "") << "no job awaits a dump: nothing is kept";

    window->btnClear->click();
    EXPECT_TRUE(LogText(*window).isEmpty());
}

TEST(Console, ChunksSplitAnywhereShowTheSameLog)
{
    SimDrive drive({"--chunk", "random:1-3", "--seed", "7", "--cr-only"});
    auto window = MakeWindow(drive.portPath());
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    TypeLine(*window, "/2");
    EXPECT_TRUE(WaitUntil([&] { return LogText(*window).endsWith("2>"); }));
    EXPECT_EQ(LogText(*window), "/2\n2>");
}

TEST(Console, PortErrorsGiveTheirOwnMessageAndLeaveTheClosedState)
{
    SimDrive drive;
    // Opens the port first and keeps it open to the end of the test, so the window's own attempt
    // on it fails as in use.
    TSerialLink holder;
    holder.setPort(drive.portPath());
    ASSERT_TRUE(holder.PortOpen());

    auto window = MakeWindow(drive.portPath() + ":" + kMissingPort);
    TModalAnswerer answerer;
    for (const QString &port : {drive.portPath(), QString(kMissingPort)}) {
        EXPECT_FALSE(Connect(*window, port)) << port.toStdString();
        ExpectState(*window, false);
    }
    // Fatal on a mismatch, because the lines below index both boxes.
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(answerer.boxes[0].text.contains("in use")) << answerer.boxes[0].text.toStdString();
    EXPECT_TRUE(answerer.boxes[1].text.contains("does not exist")) << answerer.boxes[1].text.toStdString();
    EXPECT_NE(answerer.boxes[0].text, answerer.boxes[1].text);
}
