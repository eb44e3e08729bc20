// SPDX-License-Identifier: MIT
// Tools > Commands: the user's saved command lines, sent as if typed in the command line (only
// while connected, and refused with the log's line during a running job), each on a function
// key of its own if it has one.
#include "window/Main.h"

#include "window/AppSettings.h"
#include "window/CommandsDialog.h"
#include "window/SavedCommands.h"
#include "link/SerialLink.h"
#include "transfer/DriveAnswer.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <stdexcept>

void TMainForm::BuildCommandTools()
{
    Commands1 = Tools->addMenu(QStringLiteral("&Commands"));
    Commands1->setObjectName(QStringLiteral("Commands1"));
    TLoadedCommands loaded = ReadSavedCommands(*AppSettings());
    if (!loaded.Notice.empty())
        AppendLogLine(loaded.Notice);
    ShowSavedCommands(loaded.Commands);
}

void TMainForm::ShowSavedCommands(const std::vector<TSavedCommand> &commands)
{
    Commands1->clear();
    for (const TSavedCommand &command : commands) {
        QAction *action = Commands1->addAction(command.Name.isEmpty() ? command.Line : command.Name);
        if (command.Key != 0)
            action->setShortcut(QKeySequence(Qt::Key_F1 + (command.Key - 1)));
        const QString line = command.Line;
        connect(action, &QAction::triggered, this, [this, line] { RunHandler([this, line] { SendSavedCommand(line); }); });
    }
    if (!commands.empty())
        Commands1->addSeparator();
    EditCommands1 = Commands1->addAction(QStringLiteral("&Edit..."));
    EditCommands1->setObjectName(QStringLiteral("EditCommands1"));
    connect(EditCommands1, &QAction::triggered, this, [this] { RunHandler([this] { EditCommands1Click(); }); });
}

void TMainForm::SendSavedCommand(const QString &line)
{
    if (!SerialLink1->PortConnected())
        return;
    // A line end or another control character from a hand-edited settings file would go out
    // as more than the one line the drive's prompt waits for.
    const QByteArray bytes = line.toLatin1();
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return ShowErrorBox(QString::fromStdString("The saved command " + QuotedLine(bytes.toStdString())
                                                       + " holds a control character; nothing was sent"),
                                QStringLiteral("Commands"));
    if (SendTyped(bytes + '\r'))
        history_.Add(line);
}

void TMainForm::EditCommands1Click()
{
    TCommandsDialog dialog(LoadSavedCommands(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    StoreSavedCommands(dialog.Commands());
    ShowSavedCommands(dialog.Commands());
}
