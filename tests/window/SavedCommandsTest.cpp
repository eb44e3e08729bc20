// Tools > Commands on the real window: lines saved with names and keys in the Edit dialog, kept
// between runs, and sent as if typed: only while connected, never into a running job.
#include "WindowHarness.h"

#include "DiskFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TEntry {
    QString name, line, key;
};

// Tools > Commands > Edit, adding the entries in turn, then moving the last one to the top.
void AddCommands(TMainForm &window, const std::vector<TEntry> &entries)
{
    QTimer::singleShot(0, [&] {
        WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != "CommandsDialog")
            return;
        for (const TEntry &entry : entries) {
            dialog->findChild<QPushButton *>("AddCommand")->click();
            dialog->findChild<QLineEdit *>("CommandName")->setText(entry.name);
            dialog->findChild<QLineEdit *>("CommandLine")->setText(entry.line);
            auto *key = dialog->findChild<QComboBox *>("CommandKey");
            key->setCurrentIndex(key->findText(entry.key));
        }
        dialog->findChild<QPushButton *>("MoveUp")->click();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window.EditCommands1->trigger();
}

QAction *CommandAction(TMainForm &window, const QString &text)
{
    for (QAction *action : window.Commands1->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QStringList MenuTexts(TMainForm &window)
{
    QStringList texts;
    for (QAction *action : window.Commands1->actions())
        texts << (action->isSeparator() ? QStringLiteral("-")
                                        : action->text() + (action->shortcut().isEmpty() ? QString() : " " + action->shortcut().toString()));
    return texts;
}

class SavedCommands : public TDiskFixture {
protected:
    SavedCommands() : TDiskFixture(1, 1, 4, 3) {}
};

} // namespace

// The second command takes F5 from the first; moved up, it leads the menu. The menu is the same
// in the next run, and a command goes out as its line and one carriage return.
TEST_F(SavedCommands, EditedInTheDialogKeptAndSentAsTyped)
{
    SimDrive drive(DriveArgs());
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    AddCommands(*window, {{"Level 2", "/2", "F5"}, {"Help", "help", "F5"}});
    EXPECT_EQ(MenuTexts(*window), QStringList({"Help F5", "Level 2", "-", "&Edit..."}));
    {
        TMainForm next;
        EXPECT_EQ(MenuTexts(next), QStringList({"Help F5", "Level 2", "-", "&Edit..."})) << "the next run keeps them";
    }

    CommandAction(*window, "Level 2")->trigger(); // not connected: nothing happens
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    CommandAction(*window, "Level 2")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return LogText(*window).endsWith("2>"); })) << LogText(*window).toStdString();
    EXPECT_EQ(drive.received(), "/2\r");
    EXPECT_TRUE(window->Edit1->text().isEmpty()) << "the command line is left as it was";
}

TEST_F(SavedCommands, ACommandIsNotSentIntoARunningJob)
{
    SimDrive drive(DriveArgs({"--stop-after", "3"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    AddCommands(*window, {{"Level 1", "/1", "none"}});
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "3"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return drive.received().contains("r,000,1"); }));
    const QByteArray before = drive.received();
    CommandAction(*window, "Level 1")->trigger();
    Pump(100);
    EXPECT_EQ(drive.received(), before);
    EXPECT_TRUE(LogText(*window).contains("The line was not sent: a job is running")) << LogText(*window).toStdString();
    window->StopJob1->trigger();
}
