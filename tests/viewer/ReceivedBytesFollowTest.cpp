// SPDX-License-Identifier: MIT
// The Received Bytes window fed directly, on the offscreen platform: it follows new bytes until
// the user scrolls away or presses Ctrl+Home; then the lines in view stay put while more bytes
// come and the ring drops old ones, and Follow, Ctrl+End or scrolling to the end shows the newest.
#include "viewer/HexDump.h"
#include "viewer/ReceivedBytesWindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes whose every 16-byte line differs from its neighbours.
std::string Stream(std::uint64_t first, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(((first + i) * 131 + (first + i) / 16) & 0xFF);
    return bytes;
}

class ReceivedBytesFollow : public testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        dump = window.Dump();
        bar = dump->verticalScrollBar();
        follow = window.findChild<QPushButton *>(QStringLiteral("FollowDump"));
        ASSERT_NE(follow, nullptr);
    }
    void Feed(std::size_t size)
    {
        window.Append(fed, Stream(fed, size));
        fed += size;
    }
    // The line at the top of the view.
    QString TopLine() const { return dump->cursorForPosition(QPoint(2, 2)).block().text(); }
    QString LastLine() const { return dump->document()->lastBlock().text(); }
    // The dump's last line as it should be when its lines start at base.
    QString LastLineFrom(std::uint64_t base) const
    {
        const std::uint64_t start = base + (fed - base - 1) / 16 * 16;
        return HexDumpLine(start, Stream(start, fed - start));
    }
    QString Held() const { return window.findChild<QLabel *>(QStringLiteral("DumpHeld"))->text(); }

    TReceivedBytesWindow window;
    QPlainTextEdit *dump = nullptr;
    QScrollBar *bar = nullptr;
    QPushButton *follow = nullptr;
    std::uint64_t fed = 0;
};

TEST_F(ReceivedBytesFollow, AScrolledAwayViewKeepsItsBytesUntilFollowIsOn)
{
    Feed(70'003); // past the 64 KiB the dump holds
    EXPECT_TRUE(window.Following());
    EXPECT_TRUE(follow->isChecked());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(LastLine(), LastLineFrom(0));

    // Dragged to the top: the oldest lines in view, and they stay there while the ring moves on.
    bar->setSliderDown(true);
    bar->setSliderPosition(0);
    bar->setSliderDown(false);
    EXPECT_FALSE(window.Following());
    EXPECT_FALSE(follow->isChecked());
    const QString top = TopLine();
    ASSERT_FALSE(top.isEmpty());
    for (int piece = 0; piece < 20; ++piece)
        Feed(5'001);
    EXPECT_EQ(TopLine(), top) << "the bytes in view did not move";
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(window.End(), fed) << "every byte was taken, held back";
    EXPECT_EQ(Held(), QStringLiteral("%1 new bytes not shown").arg(QLocale().toString(64 * 1024)))
        << "at most what the dump holds is held";

    // Follow: the newest bytes, the view at the end.
    follow->click();
    EXPECT_TRUE(window.Following());
    EXPECT_EQ(bar->value(), bar->maximum());
    const std::uint64_t base = fed - 64 * 1024; // the held bytes start the dump anew
    EXPECT_EQ(LastLine(), LastLineFrom(base));
    EXPECT_EQ(dump->document()->firstBlock().text(), HexDumpLine(base, Stream(base, 16)));
    EXPECT_EQ(Held(), "");
    Feed(1'000);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(LastLine(), LastLineFrom(base));
    EXPECT_EQ(dump->document()->blockCount(), TReceivedBytesWindow::kLines);
}

// The bytes held back join the dump shown when the ring has not moved past it.
TEST_F(ReceivedBytesFollow, HeldBytesJoinTheDumpAndTheEndTurnsFollowingOn)
{
    Feed(20'000);
    bar->setValue(bar->maximum() / 2);
    EXPECT_FALSE(window.Following());
    Feed(20'008);
    EXPECT_EQ(bar->value(), bar->maximum() / 2);
    // Scrolled back to the end: following again, every byte there once.
    bar->setValue(bar->maximum());
    EXPECT_TRUE(window.Following());
    EXPECT_TRUE(follow->isChecked());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(dump->document()->blockCount(), (40'008 + 15) / 16);
    EXPECT_EQ(dump->document()->firstBlock().text(), HexDumpLine(0, Stream(0, 16)));
    EXPECT_EQ(LastLine(), HexDumpLine(40'000, Stream(40'000, 8)));
}

TEST_F(ReceivedBytesFollow, CtrlHomeAndCtrlEnd)
{
    Feed(30'000);
    dump->setFocus();
    QTest::keyClick(dump, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(window.Following());
    Feed(500);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(TopLine(), HexDumpLine(0, Stream(0, 16)));
    QTest::keyClick(dump, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(window.Following());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(LastLine(), HexDumpLine(30'496, Stream(30'496, 4)));

    // Page Up moves the view without the bar's word: the next bytes find it away all the same.
    QTest::keyClick(dump, Qt::Key_PageUp);
    const int away = bar->value();
    ASSERT_LT(away, bar->maximum());
    Feed(3'000);
    EXPECT_FALSE(window.Following());
    EXPECT_EQ(bar->value(), away);
}

// Follow unchecked with the view at the end holds the new bytes there until it is checked.
TEST_F(ReceivedBytesFollow, FollowUncheckedAtTheEndStaysOff)
{
    Feed(30'000);
    follow->click();
    EXPECT_FALSE(window.Following());
    const QString last = LastLine();
    Feed(2'000);
    EXPECT_FALSE(window.Following());
    EXPECT_EQ(LastLine(), last);
    EXPECT_EQ(Held(), QStringLiteral("%1 new bytes not shown").arg(QLocale().toString(2'000)));
    follow->click();
    EXPECT_EQ(LastLine(), LastLineFrom(0));
}

} // namespace
