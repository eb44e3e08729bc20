// SPDX-License-Identifier: MIT
// Tools > Commands on the real window: lines saved with names and keys in the Edit dialog, kept
// between runs, and sent as if typed: only while connected, never into a running job.
#include "WindowHarness.h"

#include "DiskFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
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

// Tools > Commands > Edit with the steps run in the open dialog; the dialog is closed after
// them, as it stands, if they left it open.
void EditCommands(TMainForm &window, const std::function<void(QDialog &)> &steps)
{
    QTimer::singleShot(0, [&] {
        WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "CommandsDialog")
            return;
        steps(*dialog);
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    window.EditCommands1->trigger();
}

void AddOne(QDialog &dialog, const QString &name, const QString &line)
{
    dialog.findChild<QPushButton *>("AddCommand")->click();
    dialog.findChild<QLineEdit *>("CommandName")->setText(name);
    dialog.findChild<QLineEdit *>("CommandLine")->setText(line);
}

void ChooseKey(QDialog &dialog, const QString &key)
{
    auto *box = dialog.findChild<QComboBox *>("CommandKey");
    box->setCurrentIndex(box->findText(key));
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
    answerer.choice = "&Yes"; // F5 is taken from "Level 2"
    AddCommands(*window, {{"Level 2", "/2", "F5"}, {"Help", "help", "F5"}});
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "F5 is given to \"Level 2\". Take it from that command?");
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
    window->ShowQueuedNow(); // what the engine queued, shown now rather than at the next refresh
    EXPECT_EQ(drive.received(), before);
    EXPECT_TRUE(LogText(*window).contains("The line was not sent: a job is running")) << LogText(*window).toStdString();
    window->StopJob1->trigger();
}

// OK refuses a command without a line and leaves the dialog open on it; a command without a name
// is named after its line. A key another command has stays there when the user says No.
TEST_F(SavedCommands, OkRefusesACommandWithoutALineAndAKeyIsTakenOnlyWhenTheUserSaysSo)
{
    auto window = MakeWindow();
    TModalAnswerer answerer;
    answerer.choice = "&No";
    bool openAfterRefusal = false;
    QString keyAfterNo;
    EditCommands(*window, [&](QDialog &dialog) {
        AddOne(dialog, "Level 2", "/2");
        ChooseKey(dialog, "F2");
        AddOne(dialog, "Spaces", "   ");
        ChooseKey(dialog, "F2");
        keyAfterNo = dialog.findChild<QComboBox *>("CommandKey")->currentText();
        AddOne(dialog, "", "help");
        QMetaObject::invokeMethod(&dialog, "accept");
        openAfterRefusal = dialog.isVisible();
        dialog.findChild<QListWidget *>("CommandList")->setCurrentRow(1);
        dialog.findChild<QLineEdit *>("CommandLine")->setText("/1");
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[0].text, "F2 is given to \"Level 2\". Take it from that command?");
    EXPECT_EQ(answerer.boxes[0].defaultButton, "&No");
    EXPECT_EQ(keyAfterNo, "none");
    EXPECT_EQ(answerer.boxes[1].title, "Commands");
    EXPECT_EQ(answerer.boxes[1].text, "\"Spaces\" has no line to send. Type its line, or Remove the command.");
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(MenuTexts(*window), QStringList({"Level 2 F2", "Spaces", "help", "-", "&Edit..."}));
    TMainForm next;
    EXPECT_EQ(MenuTexts(next), QStringList({"Level 2 F2", "Spaces", "help", "-", "&Edit..."}));
}

// Escape with changes asks before they are dropped; Keep Editing keeps the dialog open with them,
// Discard closes it and keeps nothing. Without changes Escape just closes it.
TEST_F(SavedCommands, EscapeAsksBeforeDroppingChangesAndOnlyThen)
{
    auto window = MakeWindow();
    TModalAnswerer answerer;
    bool openAfterKeep = false, openAfterDiscard = true;
    EditCommands(*window, [&](QDialog &dialog) {
        AddOne(dialog, "Level 2", "/2");
        answerer.choice = "&Keep Editing";
        QTest::keyClick(&dialog, Qt::Key_Escape);
        openAfterKeep = dialog.isVisible();
        answerer.choice = "&Discard";
        QTest::keyClick(&dialog, Qt::Key_Escape);
        openAfterDiscard = dialog.isVisible();
    });
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[0].title, "Commands");
    EXPECT_EQ(answerer.boxes[0].text, "Discard the changes to the commands?");
    EXPECT_EQ(answerer.boxes[0].defaultButton, "&Keep Editing");
    EXPECT_TRUE(openAfterKeep);
    EXPECT_FALSE(openAfterDiscard);
    EXPECT_EQ(MenuTexts(*window), QStringList({"&Edit..."}));

    answerer.boxes.clear();
    bool openAfterEscape = true;
    EditCommands(*window, [&](QDialog &dialog) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        openAfterEscape = dialog.isVisible();
    });
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_FALSE(openAfterEscape);
}
