// SPDX-License-Identifier: MIT
// The settings file as the real window reads it at start: lists cut to their bounds, a value that
// is no choice taken as the default, and a folder at the settings path refused instead of read.
#include "WindowHarness.h"

#include "common/SimDrive.h"
#include "window/AppSettings.h"
#include "window/SavedCommands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <functional>
#include <gtest/gtest.h>

namespace {

void WriteSettingsFile(const QByteArray &text)
{
    const QString path = SettingsFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

bool WaitForLog(const TMainForm &window, const QString &text)
{
    return WaitUntil([&] { return LogText(window).contains(text); }, 5000);
}

} // namespace

// A file whose command list says a million: the first 200 are the menu, the log says so once.
TEST(SettingsFile, CommandListCutToItsBound)
{
    QByteArray text = "[Commands]\nsize=1000000\n";
    for (int i = 1; i <= kMaxSavedCommands + 5; ++i)
        text += QByteArray::number(i) + "\\Name=Command " + QByteArray::number(i) + "\n" + QByteArray::number(i)
                + "\\Line=/" + QByteArray::number(i % 8) + "\n";
    WriteSettingsFile(text);

    auto window = MakeWindow();
    const QString notice = QStringLiteral("The settings file lists 1000000 saved commands; the first 200 are kept "
                                          "and the rest ignored");
    ASSERT_TRUE(WaitForLog(*window, notice)) << LogText(*window).toStdString();
    EXPECT_EQ(LogText(*window).count(notice), 1);
    const QList<QAction *> actions = window->Commands1->actions();
    ASSERT_EQ(actions.size(), kMaxSavedCommands + 2) << "the commands, a separator, Edit...";
    EXPECT_EQ(actions[0]->text(), "Command 1");
    EXPECT_EQ(actions[kMaxSavedCommands - 1]->text(), "Command 200");
}

// Each choice the file holds as QSettings writes it is taken; anything else is the default.
TEST(SettingsFile, OnlyRealChoicesTaken)
{
    struct TCase {
        const char *line;
        std::function<bool(TMainForm &)> holds;
        const char *what;
    };
    const TCase cases[] = {
        {"ShowTimes=true", [](TMainForm &w) { return w.ShowTimes1->isChecked(); }, "true is on"},
        {"ShowTimes=yes", [](TMainForm &w) { return !w.ShowTimes1->isChecked(); }, "no bool: off, the default"},
        {"ReopenLostPort=false", [](TMainForm &w) { return !w.ReopenPort1->isChecked(); }, "false is off"},
        {"ReopenLostPort=0x0", [](TMainForm &w) { return w.ReopenPort1->isChecked(); }, "no bool: on, the default"},
        {"ErrorMarker=Fault", [](TMainForm &w) { return w.Engine().Marker() == "Fault"; }, "a marker as kept"},
        {"[Commands]\nsize=1\n1\\Line=/2\n1\\Key=+5",
         [](TMainForm &w) { return w.Commands1->actions()[0]->shortcut().isEmpty(); }, "no key number: no key"},
        {"[Commands]\nsize=1\n1\\Line=/2\n1\\Key=13",
         [](TMainForm &w) { return w.Commands1->actions()[0]->shortcut().isEmpty(); }, "no function key 13"},
        {"[Commands]\nsize=1\n1\\Line=/2\n1\\Key=12",
         [](TMainForm &w) { return w.Commands1->actions()[0]->shortcut() == QKeySequence(Qt::Key_F12); }, "F12"},
        {"[Commands]\nsize=3\n1\\Line=/1\n1\\Key=5\n2\\Line=/2\n2\\Key=5\n3\\Line=/3\n3\\Key=5",
         [](TMainForm &w) {
             const QList<QAction *> a = w.Commands1->actions();
             return a[0]->shortcut().isEmpty() && a[1]->shortcut().isEmpty() && a[2]->shortcut() == QKeySequence(Qt::Key_F5);
         },
         "one key in three commands: the last keeps it"},
        {"[Commands]\nsize=99999999999\n1\\Line=/2",
         [](TMainForm &w) {
             return WaitForLog(w, "lists 99999999999 saved commands; the first 200 are kept")
                    && w.Commands1->actions().size() == kMaxSavedCommands + 2;
         },
         "a size past an int, named as the file has it"},
        {"[Commands]\nsize=-4\n1\\Line=/2",
         [](TMainForm &w) { return w.Commands1->actions().size() == 1; }, "a size below 0: no command"},
    };
    for (const TCase &c : cases) {
        QDir(QFileInfo(SettingsFilePath()).path()).removeRecursively();
        WriteSettingsFile(QByteArray(c.line) + "\n");
        TMainForm window;
        EXPECT_TRUE(c.holds(window)) << c.line << ": " << c.what;
    }
}

// A folder where the file should be: named in the log, defaults at start, and a choice made
// later holds for the run without anything written into the folder.
TEST(SettingsFile, AFolderAtThePathIsRefusedAndLeftAlone)
{
    const QString path = SettingsFilePath();
    ASSERT_TRUE(QDir().mkpath(path));
    QFile inside(path + "/kept.txt");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();

    auto window = MakeWindow();
    ASSERT_TRUE(WaitForLog(*window, "The settings file " + QDir::toNativeSeparators(path)
                                        + " is a folder, not a file: Korvane starts with its defaults"))
        << LogText(*window).toStdString();
    EXPECT_TRUE(window->ReopenPort1->isChecked());
    EXPECT_FALSE(window->ShowTimes1->isChecked());

    window->ShowTimes1->trigger();
    EXPECT_TRUE(window->ShowTimes1->isChecked());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"kept.txt"});
    EXPECT_TRUE(AppSettings()->value("ShowTimes").toBool()) << "held for the run";
}

// A saved command edited by hand to hold a line end would go out as two lines for one prompt:
// it is refused, saying what it holds, and nothing is sent.
TEST(SettingsFile, ASavedCommandWithAControlCharacterIsNotSent)
{
    WriteSettingsFile("[Commands]\nsize=1\n1\\Name=Two lines\n1\\Line=/2\\r/1\n");
    SimDrive drive;
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    const QList<QAction *> actions = window->Commands1->actions();
    ASSERT_FALSE(actions.isEmpty());
    ASSERT_EQ(actions[0]->text(), "Two lines");
    actions[0]->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !answerer.boxes.empty(); }, 5000));
    EXPECT_EQ(answerer.boxes[0].text, "The saved command \"/2\\r/1\" holds a control character; nothing was sent.");
    Pump(100);
    EXPECT_FALSE(drive.received().contains("/2")) << drive.received().toStdString();
}
