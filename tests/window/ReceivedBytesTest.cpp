// SPDX-License-Identifier: MIT
// Tools > Received Bytes on the real window: the last 64 KiB received as a hex dump that
// follows new data, a short last line completed as more arrives, and Copy.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "viewer/HexDump.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class ReceivedBytes : public TDiskFixture {
protected:
    ReceivedBytes() : TDiskFixture(1, 1, 4, 9) {}
};

// The bytes a dump's lines hold, and the offset of its first line.
QByteArray BytesOf(const QString &dump, quint64 &first)
{
    QByteArray bytes;
    const QStringList lines = dump.split('\n', Qt::SkipEmptyParts);
    first = lines.isEmpty() ? 0 : lines.first().left(8).toULongLong(nullptr, 16);
    for (const QString &line : lines)
        for (const QString &hex : line.mid(10, 49).split(' ', Qt::SkipEmptyParts))
            bytes += char(hex.toInt(nullptr, 16));
    return bytes;
}

} // namespace

TEST(HexDump, OffsetSixteenBytesAndTheirCharacters)
{
    EXPECT_EQ(HexDumpLine(0x1230, "0123456789ABCDEF"),
              "00001230  30 31 32 33 34 35 36 37  38 39 41 42 43 44 45 46  0123456789ABCDEF");
    EXPECT_EQ(HexDumpLine(0, std::string_view("2>\r\n\x00\xff", 6)),
              "00000000  32 3E 0D 0A 00 FF" + QString(33, ' ') + "2>....")
        << "a short line keeps the characters' column";
}

TEST_F(ReceivedBytes, FollowsTheLineAndKeepsTheLast64KiB)
{
    SimDrive drive(DriveArgs({"--flood", "100000"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    TypeLine(*window, "/2");
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).endsWith("2>"); }));
    window->ReceivedBytes1->trigger();
    auto *dump = window->findChild<QPlainTextEdit *>("ReceivedDump");
    ASSERT_NE(dump, nullptr);
    quint64 first = 99;
    EXPECT_EQ(BytesOf(dump->toPlainText(), first), "/2\r\n2>");
    EXPECT_EQ(first, 0u);

    // More bytes complete the short line and follow it.
    TypeLine(*window, "help");
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).count("2>") == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return BytesOf(dump->toPlainText(), first).count("2>") == 2; }, 5000));
    const QByteArray shown = BytesOf(dump->toPlainText(), first);
    EXPECT_TRUE(shown.startsWith("/2\r\n2>help\r\n")) << shown.left(40).toStdString();
    EXPECT_EQ(shown.count("2>"), 2);

    // A flood of 100,000 bytes: only the last 64 KiB stay, ending where the line does.
    TypeLine(*window, "flood");
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).count("2>") == 3; }, 30000));
    ASSERT_TRUE(WaitUntil([&] {
        const QByteArray bytes = BytesOf(dump->toPlainText(), first);
        return bytes.size() == 64 * 1024 && bytes.endsWith("2>");
    }, 5000));
    const QByteArray last = BytesOf(dump->toPlainText(), first);
    EXPECT_EQ(last.size(), 64 * 1024);
    EXPECT_GT(first, 100000u - 64 * 1024);
    EXPECT_EQ(dump->document()->blockCount(), 4096);

    window->findChild<QPushButton *>("CopyDump")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), dump->toPlainText());
}
