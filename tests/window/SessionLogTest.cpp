// SPDX-License-Identifier: MIT
// The session log from the window: the Tools menu command, a console exchange and a read job
// logged and held against the pane and the wire, a program killed mid-job, and files that
// cannot be written.
#include "WindowHarness.h"

#include "DiskFixture.h"
#include "link/SerialLink.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

constexpr int kTracks = 2, kHeads = 2, kSectors = 16;

struct TLogFile {
    QStringList log, sent, notes, times; // the texts of each kind of line, stamps taken off
    QStringList malformed;
};

TLogFile ReadLog(const QString &path)
{
    static const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (log |sent|----|time) (.*)$"));
    TLogFile file;
    // The file's lines end as the platform's text files do: CR LF on Windows, LF elsewhere.
    QStringList lines = QString::fromUtf8(ReadFile(path)).remove(u'\r').split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &text : lines) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            file.malformed << text;
        else if (m.captured(1) == "sent")
            file.sent << m.captured(2);
        else if (m.captured(1) == "time")
            file.times << m.captured(2);
        else
            (m.captured(1) == "----" ? file.notes : file.log) << m.captured(2);
    }
    return file;
}

// The lines the program sent, read off the wire: a carriage return ends one (a line feed
// right after it belongs to it), and Ctrl-Z, sent alone, is a line of its own.
QStringList WireLines(const QByteArray &bytes)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' && i > 0 && bytes[i - 1] == '\r')
            continue;
        if (c == '\r' || c == '\n') {
            lines << line;
            line.clear();
        } else if (c == '\x1A') {
            lines << line + QChar(0x2192);
            line.clear();
        } else {
            line += QLatin1Char(c);
        }
    }
    return lines;
}

class SessionLog : public TDiskFixture {
protected:
    SessionLog() : TDiskFixture(kTracks, kHeads, kSectors, 4321) {}
    QString LogPath() const { return work_.filePath("session.log"); }

    // Through the Tools menu, the file dialog answered with path (empty: cancelled).
    static void ToggleLog(TMainForm &window, TModalAnswerer &answerer, const QString &path)
    {
        answerer.sourceFile = path;
        window.SessionLog1->trigger();
        answerer.sourceFile.clear();
    }
};

} // namespace

TEST_F(SessionLog, ToolsMenuOffersTheLogAndCancellingStartsNothing)
{
    auto window = MakeWindow();
    TModalAnswerer answerer;
    EXPECT_EQ(window->menuBar()->actions().last(), window->Tools->menuAction());
    EXPECT_EQ(window->Tools->actions().value(0), window->SessionLog1);
    EXPECT_TRUE(window->SessionLog1->isEnabled());
    EXPECT_FALSE(window->SessionLog1->isChecked());

    ToggleLog(*window, answerer, {});
    EXPECT_EQ(answerer.fileDialogs, 1);
    EXPECT_FALSE(window->SessionLog1->isChecked());
    EXPECT_TRUE(answerer.boxes.empty());
}

// The dialog offers a new file named for the moment; once on, the menu names the file written
// and its tooltip the whole path; off again, the menu is as it was.
TEST_F(SessionLog, TheDialogSuggestsANameAndTheMenuNamesTheFileWhileOn)
{
    auto window = MakeWindow();
    TModalAnswerer answerer;
    ToggleLog(*window, answerer, LogPath());
    ASSERT_TRUE(window->SessionLog1->isChecked());
    ASSERT_EQ(answerer.dialogNames.size(), 1u);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^korvane-\\d{8}-\\d{6}\\.log$")).match(answerer.dialogNames[0]).hasMatch())
        << answerer.dialogNames[0].toStdString();
    EXPECT_GE(answerer.dialogSizes[0].width(), 900);
    EXPECT_GE(answerer.dialogSizes[0].height(), 500);
    EXPECT_EQ(window->SessionLog1->text(), "Session L&og: session.log");
    EXPECT_EQ(window->SessionLog1->toolTip(), "Session Log: " + QDir::toNativeSeparators(LogPath()));

    ToggleLog(*window, answerer, {});
    EXPECT_FALSE(window->SessionLog1->isChecked());
    EXPECT_EQ(window->SessionLog1->text(), "Session L&og...");
    EXPECT_EQ(answerer.fileDialogs, 1) << "stopping asks for no file";
}

TEST_F(SessionLog, ConsoleExchangeAndReadJobAreInTheFileAsThePaneShowedThemAndTheWireCarriedThem)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    ToggleLog(*window, answerer, LogPath());
    ASSERT_TRUE(window->SessionLog1->isChecked());

    TypeLine(*window, "/2");
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).endsWith("2>"); }));
    TypeLine(*window, "help");
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).count("2>") == 2; }));
    window->cbCommand->setCurrentIndex(0);
    window->Button3->click();
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).endsWith("T>"); }));
    const QString console = LogText(*window); // the pane as Start empties it
    FillRange(*window, {"1", "1", "1", "C", "F"});
    window->Button4->click();
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 30000)) << LogText(*window).toStdString();
    EXPECT_EQ(answerer.boxes[0].text, "Good read");
    // The job sends one more seek before it ends; its answer is shown like any other.
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).endsWith("2>"); }));
    const QString job = LogText(*window);
    ToggleLog(*window, answerer, {});
    EXPECT_FALSE(window->SessionLog1->isChecked());

    const TLogFile file = ReadLog(LogPath());
    EXPECT_EQ(file.malformed, QStringList());
    EXPECT_EQ(file.notes, QStringList({"session log started", "session log stopped"}));
    // Every line of the pane, the one still open at the stop included.
    const QStringList pane = console.split('\n') + job.split('\n');
    ASSERT_GE(pane.size(), 20);
    EXPECT_EQ(file.log, pane);
    EXPECT_EQ(file.sent, WireLines(drive.received()));
    EXPECT_EQ(file.sent.mid(0, 6), QStringList({"/2", "help", QString(QChar(0x2192)), "/2", "s00001,1", "r,00C,1"}));
    // Each sector's time, from its seek to its dump.
    ASSERT_EQ(file.times.size(), 4);
    for (int s = 0; s < 4; ++s)
        EXPECT_TRUE(QRegularExpression(QString("^track 00001 head 1 sector 00%1: \\d+\\.\\d{3} ms, Ok$").arg(QChar('C' + s)))
                        .match(file.times[s])
                        .hasMatch())
            << file.times[s].toStdString();
}

TEST_F(SessionLog, KilledProgramLeavesEveryLineBeforeTheKillInTheFile)
{
    SimDrive drive(DriveArgs({"--baud", "460800"}));
    QProcess runner;
    runner.setWorkingDirectory(work_.path());
    runner.start(JobRunnerPath(), {drive.portPath(), "0", "1", "0", "0", "F", "-", LogPath()});
    ASSERT_TRUE(runner.waitForStarted());
    QByteArray echoed;
    ASSERT_TRUE(WaitUntil([&] {
        echoed += runner.readAllStandardOutput();
        return echoed.count("Ok\r\n") >= 6;
    }, 60000)) << echoed.toStdString();
    runner.kill(); // SIGKILL; TerminateProcess on Windows
    ASSERT_TRUE(runner.waitForFinished());
    echoed += runner.readAllStandardOutput();

    // What the job had logged, whole lines only: each went to the file before it was echoed.
    QStringList logged = QString::fromLatin1(echoed).split("\r\n");
    logged.removeLast(); // the line still open at the kill, or the empty rest after the last line end
    const TLogFile file = ReadLog(LogPath());
    EXPECT_EQ(file.malformed, QStringList()) << "every line in the file is whole";
    EXPECT_EQ(file.notes, QStringList({"session log started"}));
    const qsizetype first = file.log.indexOf(logged.first());
    ASSERT_GE(first, 0) << file.log.join('\n').toStdString();
    const QStringList inFile = file.log.mid(first);
    ASSERT_GE(inFile.size(), logged.size());
    EXPECT_EQ(inFile.mid(0, logged.size()), logged);
    EXPECT_LE(inFile.size(), logged.size() + 1) << "at most the line written as the kill came";

    // Each line sent is in the file once it has gone out; the kill may fall between the two.
    const QStringList wire = WireLines(drive.received());
    ASSERT_GE(wire.size(), file.sent.size());
    EXPECT_EQ(wire.mid(0, file.sent.size()), file.sent);
    EXPECT_LE(wire.size(), file.sent.size() + 1);
}

TEST_F(SessionLog, FileThatCannotBeOpenedOrWrittenIsRefusedAndTheConsoleGoesOn)
{
    struct Case {
        QString path;
        const char *says;
    };
    std::vector<Case> cases = {{work_.filePath("no-such-folder/session.log"), "cannot be opened"}};
#ifdef Q_OS_LINUX
    cases.push_back({QStringLiteral("/dev/full"), "cannot be written"});
#endif
    SimDrive drive;
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        answerer.boxes.clear();
        ToggleLog(*window, answerer, c.path);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answerer.boxes[0].title, "Session Log");
        EXPECT_TRUE(answerer.boxes[0].text.contains(c.says)) << answerer.boxes[0].text.toStdString();
        EXPECT_FALSE(window->SessionLog1->isChecked());
        const qsizetype prompts = LogText(*window).count("2>");
        TypeLine(*window, "/2");
        EXPECT_TRUE(WaitUntil([&] { return LogText(*window).count("2>") > prompts; }));
    }
}

#ifdef Q_OS_LINUX
namespace {

// Files this process writes may not grow past a size: the nearest thing to a full disk that
// needs no privileges. Writes beyond it fail with EFBIG instead of raising SIGXFSZ.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace

TEST_F(SessionLog, FileThatFillsUpMidSessionStopsTheLogOnceAndTheConsoleGoesOn)
{
    SimDrive drive; // started first: it does not inherit the limit
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    ToggleLog(*window, answerer, LogPath());
    ASSERT_TRUE(window->SessionLog1->isChecked());
    const qint64 started = QFileInfo(LogPath()).size();
    QByteArray expected;
    {
        TFileSizeLimit limit(rlim_t(started + 150));
        ASSERT_TRUE(limit.ok());
        for (int i = 0; i < 8; ++i) {
            const QByteArray line = i % 2 ? "/1" : "/2";
            TypeLine(*window, line);
            expected += line + '\r';
            ASSERT_TRUE(WaitUntil([&] { return LogText(*window).endsWith(line.right(1) + ">"); }));
        }
        Pump(100);
    }
    ASSERT_EQ(answerer.boxes.size(), 1u) << "one error, not one a line";
    EXPECT_TRUE(answerer.boxes[0].text.contains("cannot be written")) << answerer.boxes[0].text.toStdString();
    EXPECT_TRUE(answerer.boxes[0].text.contains(LogPath())) << answerer.boxes[0].text.toStdString();
    EXPECT_FALSE(window->SessionLog1->isChecked());
    EXPECT_EQ(drive.received(), expected) << "every line went out";
    EXPECT_EQ(LogText(*window).count('>'), 8) << "and every answer was shown";
    EXPECT_LE(QFileInfo(LogPath()).size(), started + 150);

    // Logging again works once the file can grow.
    ToggleLog(*window, answerer, LogPath());
    EXPECT_TRUE(window->SessionLog1->isChecked());
}
#endif
