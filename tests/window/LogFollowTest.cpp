// SPDX-License-Identifier: MIT
// The log follows a read job's lines only while the user lets it, on the real window: a match
// found stays in view as the job goes on, and so does a view scrolled away from the end; Tools >
// Follow New Lines and the End key bring the newest lines back into view.
#include "WindowHarness.h"

#include "DiskFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LogFollow : public TDiskFixture {
protected:
    LogFollow() : TDiskFixture(6, 1, 64, 31) {}
};

int Lines(const TMainForm &window)
{
    return window.Memo1->document()->blockCount();
}

TEST_F(LogFollow, AMatchAndAScrolledAwayViewStayPutWhileTheJobGoesOn)
{
    // Each answer held 4 ms: the job's 384 lines come over more than a second and a half.
    SimDrive drive(DriveArgs({"--latency-ms", "4"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    QScrollBar *bar = window->Memo1->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(window->FollowNewLines1->isChecked());
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "5", "0", "0", "3F"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return window->JobNow().SectorsStored >= 50; }, 30000));
    EXPECT_EQ(bar->value(), bar->maximum()) << "following the job";

    // Find in Log during the job: the match stays selected and in view.
    window->FindInLog1->trigger();
    QWidget *box = window->findChild<QWidget *>("LogFind");
    ASSERT_NE(box, nullptr);
    // The job's first lines, long scrolled out of view (the job's start emptied the log).
    box->findChild<QLineEdit *>("FindText")->setText("track:00000 head:0 sector:005");
    box->findChild<QPushButton *>("FindNext")->click();
    EXPECT_EQ(window->Memo1->textCursor().selectedText(), "track:00000 head:0 sector:005");
    EXPECT_FALSE(window->FollowNewLines1->isChecked());
    const int found = bar->value();
    EXPECT_LT(found, bar->maximum());
    const int lines = Lines(*window);
    ASSERT_TRUE(WaitUntil([&] { return Lines(*window) >= lines + 30; }, 30000)) << "the job goes on";
    EXPECT_EQ(bar->value(), found) << "the log did not jump to its end";
    EXPECT_EQ(window->Memo1->textCursor().selectedText(), "track:00000 head:0 sector:005");

    // Follow New Lines: the end again, and kept there.
    window->FollowNewLines1->trigger();
    EXPECT_TRUE(window->FollowNewLines1->isChecked());
    EXPECT_EQ(bar->value(), bar->maximum());
    const int followed = Lines(*window);
    ASSERT_TRUE(WaitUntil([&] { return Lines(*window) >= followed + 20; }, 30000));
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolled away by the user: it stays; End brings the end back.
    window->Memo1->setFocus();
    QTest::keyClick(window->Memo1, Qt::Key_PageUp);
    const int away = bar->value();
    EXPECT_LT(away, bar->maximum());
    EXPECT_TRUE(WaitUntil([&] { return !window->FollowNewLines1->isChecked(); }, 5000));
    const int scrolled = Lines(*window);
    ASSERT_TRUE(WaitUntil([&] { return Lines(*window) >= scrolled + 20; }, 30000));
    EXPECT_EQ(bar->value(), away);
    QTest::keyClick(window->Memo1, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(WaitUntil([&] { return window->FollowNewLines1->isChecked(); }, 5000));
    const int ended = Lines(*window);
    ASSERT_TRUE(WaitUntil([&] { return Lines(*window) >= ended + 10; }, 30000));
    EXPECT_EQ(bar->value(), bar->maximum()) << "following again";
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 60000));
    Pump(50);
    EXPECT_EQ(bar->value(), bar->maximum());
}

} // namespace
