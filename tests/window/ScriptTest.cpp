// SPDX-License-Identifier: MIT
// Tools > Run Script... on the real window: a file's command lines go out one per prompt, the
// drive's answers in the log; a refused line stops it with a box unless it begins with '-'; Stop
// ends it at the next prompt; it never runs unconnected or beside a job.
#include "WindowHarness.h"

#include "DiskFixture.h"

#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class Script : public TDiskFixture {
protected:
    Script() : TDiskFixture(1, 1, 4, 9) {}

    QString ScriptFile(const QByteArray &text)
    {
        const QString path = QDir::current().filePath("drive.txt");
        WriteFile(path, text);
        return path;
    }

    // A drive that holds each answer, the window connected to it, and the script's first line out.
    struct TSlowScript {
        SimDrive drive;
        std::unique_ptr<TMainForm> window;
        TModalAnswerer answerer;
        explicit TSlowScript(const QStringList &args) : drive(args), window(MakeWindow(drive.portPath())) {}
    };
    std::unique_ptr<TSlowScript> StartSlowScript(const QByteArray &text)
    {
        auto run = std::make_unique<TSlowScript>(DriveArgs({"--latency-ms", "400"}));
        run->answerer.sourceFile = ScriptFile(text);
        EXPECT_TRUE(Connect(*run->window, run->drive.portPath()));
        run->window->RunScript1->trigger();
        EXPECT_TRUE(WaitUntil([&] { return run->drive.received() == "/2\r"; })) << run->drive.received().toStdString();
        return run;
    }
};

} // namespace

// Each line waits for the prompt after the one before: a drive that falls silent after the
// first line's answer holds the script at its second line, named in the title, the third never
// sent; a drive that answers them all sees them all, and the log shows its answers.
TEST_F(Script, LinesGoOutOnePerPromptAndTheAnswersShowInTheLog)
{
    const QByteArray text = "# wake the drive\r\n/2\r\n\r\n  # then\r\n/1\r\n/2";
    {
        SimDrive drive(DriveArgs({"--stop-after", "1"}));
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        answerer.sourceFile = ScriptFile(text);
        ASSERT_TRUE(Connect(*window, drive.portPath()));
        window->RunScript1->trigger();
        ASSERT_TRUE(WaitUntil([&] {
            return drive.received() == "/2\r/1\r" && window->windowTitle() == QStringLiteral("Korvane \u2014 Script 2 of 3");
        })) << drive.received().toStdString() << " " << window->windowTitle().toStdString();
        Pump(300);
        EXPECT_EQ(drive.received(), "/2\r/1\r") << "no line goes out before the prompt of the one before";
        window->StopJob1->trigger();
    }
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    answerer.sourceFile = ScriptFile(text);
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    const QString connected = window->windowTitle();
    window->RunScript1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !window->JobNow().JobMode; }));
    Pump(50);
    window->ShowQueuedNow(); // what the engine queued, shown now rather than at the next refresh
    EXPECT_EQ(drive.received(), "/2\r/1\r/2\r");
    const QString log = LogText(*window);
    EXPECT_TRUE(log.startsWith("Script " + QDir::toNativeSeparators(answerer.sourceFile) + ": 3 lines")) << log.toStdString();
    EXPECT_TRUE(log.contains("/2\n2>/1\n1>/2\n2>")) << "the echo and prompts as on the console: " << log.toStdString();
    EXPECT_TRUE(log.endsWith("Script done: 3 lines sent\n")) << log.toStdString();
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_EQ(window->windowTitle(), connected);
}

// A refused line stops the script with a box quoting the line and the drive's answer; the same
// line with '-' in front lets it go on.
TEST_F(Script, ARefusedLineStopsItUnlessItIgnoresItsError)
{
    struct TCase {
        QByteArray script, sent, box;
    } const cases[] = {
        {"/2\nbogus\n/1\n", "/2\rbogus\r",
         "The drive answered \"Error: unknown command\" to script line 2 of 3, \"bogus\" (line 2 of the file); "
         "the script stopped there."},
        {"/2\n-bogus\n/1\n", "/2\rbogus\r/1\r", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        SimDrive drive(DriveArgs());
        auto window = MakeWindow(drive.portPath());
        TModalAnswerer answerer;
        answerer.sourceFile = ScriptFile(c.script);
        ASSERT_TRUE(Connect(*window, drive.portPath()));
        window->RunScript1->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !window->JobNow().JobMode && (c.box.isEmpty() || !answerer.boxes.empty()); }));
        Pump(100);
        EXPECT_EQ(drive.received(), c.sent);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(answerer.boxes.empty());
            EXPECT_TRUE(LogText(*window).endsWith("Script done: 3 lines sent\n")) << LogText(*window).toStdString();
        } else {
            ASSERT_EQ(answerer.boxes.size(), 1u);
            EXPECT_EQ(answerer.boxes[0].text, c.box);
            EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
            EXPECT_TRUE(LogText(*window).endsWith(c.box + "\n")) << LogText(*window).toStdString();
        }
    }
}

TEST_F(Script, StopEndsItAtTheNextPrompt)
{
    const auto run = StartSlowScript("/2\n/1\n/2\n");
    SimDrive &drive = run->drive;
    TMainForm *window = run->window.get();
    EXPECT_TRUE(window->StopJob1->isEnabled());
    EXPECT_FALSE(window->RunScript1->isEnabled()) << "one script at a time";
    window->StopJob1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !window->JobNow().JobMode; }));
    EXPECT_TRUE(WaitUntil([&] { return window->RunScript1->isEnabled(); })) << "offered again once it has ended";
    Pump(600);
    EXPECT_EQ(drive.received(), "/2\r");
    const QString log = LogText(*window);
    EXPECT_TRUE(log.contains("Stopping: the script ends at the drive's next prompt, after line 1 of 3\n")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Script stopped after line 1 of 3\n")) << log.toStdString();
    EXPECT_FALSE(window->StopJob1->isEnabled());
}

// Unconnected or with nothing to send, a script says why and sends nothing; beside a job it is
// not offered at all.
TEST_F(Script, RefusedUnconnectedBesideAJobOrEmpty)
{
    SimDrive drive(DriveArgs({"--stop-after", "3"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    answerer.sourceFile = ScriptFile("/2\n");
    window->RunScript1->trigger();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, "Run Script");
    EXPECT_EQ(answerer.boxes[0].text, "Connect first: a script goes to the drive through the open port");
    EXPECT_EQ(answerer.fileDialogs, 0);

    ASSERT_TRUE(Connect(*window, drive.portPath()));
    answerer.sourceFile = ScriptFile("# nothing\n\n");
    window->RunScript1->trigger();
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[1].title, "Run Script");
    EXPECT_EQ(answerer.boxes[1].text,
              "The script has no command line: blank lines and lines beginning with # are not sent.");

    FillRange(*window, {"0", "0", "0", "0", "3"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return drive.received().contains("r,000,1"); }));
    const QByteArray before = drive.received();
    EXPECT_FALSE(window->RunScript1->isEnabled());
    answerer.sourceFile = ScriptFile("/2\n");
    window->RunScript1->trigger();
    EXPECT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.fileDialogs, 1);
    EXPECT_EQ(window->JobNow().JobMode, 1);
    Pump(100);
    EXPECT_EQ(drive.received(), before);
    window->StopJob1->trigger();
}

// A script never goes on over a line closed under it: the port open again sends nothing more.
TEST_F(Script, ALostLineEndsIt)
{
    const auto run = StartSlowScript("/2\n/1\n");
    SimDrive &drive = run->drive;
    TMainForm *window = run->window.get();
    window->btnDisconnect->click();
    EXPECT_EQ(window->JobNow().JobMode, 0);
    EXPECT_TRUE(LogText(*window).endsWith(
        "Script stopped: the line was lost while the drive was answering script line 1 of 2, \"/2\" (line 1 of the file)\n"))
        << LogText(*window).toStdString();
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    Pump(600);
    EXPECT_EQ(drive.received(), "/2\r");
}
