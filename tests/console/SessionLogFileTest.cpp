// SPDX-License-Identifier: MIT
// The session log's file on its own: which line goes out when, how sent bytes become lines,
// appending, and files that cannot be written. A fixed clock stands in for the time of day.
#include "console/SessionLog.h"

#include "common/SimDrive.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kStamp[] = "2024-06-11 14:03:22.125 ";

QDateTime FixedTime()
{
    return QDateTime(QDate(2024, 6, 11), QTime(14, 3, 22, 125));
}

// The file's lines with the fixed stamp taken off; a line without it is kept whole, so a
// wrong stamp shows in the comparison.
QStringList Lines(const QString &path)
{
    // The file's lines end as the platform's text files do: CR LF on Windows, LF elsewhere.
    QStringList lines = QString::fromUtf8(ReadFile(path)).remove(u'\r').split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.startsWith(QLatin1String(kStamp)))
            line.remove(0, int(sizeof kStamp) - 1);
    return lines;
}

const QString kStarted = QStringLiteral("---- session log started");
const QString kStopped = QStringLiteral("---- session log stopped");

class SessionLogFile : public testing::Test {
protected:
    QString Path() const { return dir_.filePath(QStringLiteral("session.log")); }
    QTemporaryDir dir_;
    TSessionLog log_{&FixedTime};
};

} // namespace

TEST_F(SessionLogFile, EachLineGoesOutWhenItIsWholeAndTheOpenOneAtClearOrStop)
{
    ASSERT_TRUE(log_.Start(Path())) << log_.Error().toStdString();
    EXPECT_TRUE(log_.Active());
    EXPECT_EQ(Lines(Path()), QStringList({kStarted}));

    EXPECT_TRUE(log_.Shown(u"/2\n2"));
    EXPECT_EQ(Lines(Path()), QStringList({kStarted, "log  /2"})) << "the open line waits";
    EXPECT_TRUE(log_.Sent("hello\r"));
    EXPECT_TRUE(log_.Shown(u">hel"));
    EXPECT_TRUE(log_.Shown(u"lo\nError: unknown command\n2>"));
    EXPECT_EQ(Lines(Path()), QStringList({kStarted, "log  /2", "sent hello", "log  2>hello", "log  Error: unknown command"}));

    EXPECT_TRUE(log_.Cleared()); // the pane emptied: its open line ends there
    EXPECT_TRUE(log_.Cleared()); // nothing open: nothing written
    EXPECT_TRUE(log_.Shown(u"Read track:00001 head:1 sector:005.."));
    EXPECT_TRUE(log_.Shown(u"Ok\n\nT>"));
    EXPECT_TRUE(log_.Stop());
    EXPECT_FALSE(log_.Active());
    EXPECT_EQ(Lines(Path()), QStringList({kStarted, "log  /2", "sent hello", "log  2>hello",
                                          "log  Error: unknown command", "log  2>",
                                          "log  Read track:00001 head:1 sector:005..Ok", "log  ", "log  T>", kStopped}));

    // Stopped: nothing more is written, and saying so is no failure.
    EXPECT_TRUE(log_.Shown(u"late\n"));
    EXPECT_TRUE(log_.Sent("late\r"));
    EXPECT_EQ(Lines(Path()).size(), 10);
}

TEST_F(SessionLogFile, SentBytesBecomeLinesAsThePaneWouldShowThem)
{
    struct Case {
        const char *name;
        std::vector<std::string> writes;
        QStringList lines;
    };
    const Case cases[] = {
        {"command", {"/2\r"}, {"/2"}},
        {"two in one write", {"a\rb\r"}, {"a", "b"}},
        {"Ctrl-Z alone is a line of its own", {"\x1A", "/2\r"}, {"\u2192", "/2"}},
        // A write job: each byte, the line feed between bytes, the lone carriage return after the last.
        {"data bytes", {"A7\r", "\n", "3F\r", "\n", "00\r", "\r", "/2\r"}, {"A7", "3F", "00", "", "/2"}},
        {"code page 437 and NUL", {std::string("\x80\xE9\0x\r", 5)}, {"\u00C7\u0398\u2400x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path());
        TSessionLog log(&FixedTime);
        ASSERT_TRUE(log.Start(Path()));
        for (const std::string &write : c.writes)
            EXPECT_TRUE(log.Sent(write));
        QStringList expected{kStarted};
        for (const QString &line : c.lines)
            expected << "sent " + line;
        EXPECT_EQ(Lines(Path()), expected) << "every write is in the file before the next";
    }
}

TEST_F(SessionLogFile, AnExistingFileIsAppendedToNeverTruncated)
{
    WriteFile(Path(), "an earlier session\n");
    for (const char *line : {"first\n", "second\n"}) {
        ASSERT_TRUE(log_.Start(Path()));
        log_.Shown(QString::fromLatin1(line));
        log_.Stop();
    }
    EXPECT_EQ(Lines(Path()),
              QStringList({"an earlier session", kStarted, "log  first", kStopped, kStarted, "log  second", kStopped}));
}

TEST_F(SessionLogFile, AFileThatCannotBeWrittenIsRefusedWithItsReason)
{
    struct Case {
        QString path;
        const char *says;
    };
    std::vector<Case> cases = {
        {dir_.filePath("no-such-folder/session.log"), "cannot be opened"},
        {dir_.path(), "cannot be opened"}, // a folder
    };
#ifdef Q_OS_LINUX
    cases.push_back({QStringLiteral("/dev/full"), "cannot be written"}); // opens, but every write fails
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TSessionLog log(&FixedTime);
        EXPECT_FALSE(log.Start(c.path));
        EXPECT_FALSE(log.Active());
        EXPECT_TRUE(log.Error().contains(c.says)) << log.Error().toStdString();
        EXPECT_TRUE(log.Error().contains(QFileInfo(c.path).absoluteFilePath())) << log.Error().toStdString();
        EXPECT_TRUE(log.Shown(u"after\n")) << "not logging is no failure";
    }
}
