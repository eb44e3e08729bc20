// SPDX-License-Identifier: MIT
// The main window's session log: its command in the Tools menu; the engine writes the log as
// the pane is given its text and as bytes go out.
#include "window/Main.h"

#include "window/FileDialogSize.h"
#include "link/SerialLink.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <stdexcept>

namespace {

const QString kMenuText = QStringLiteral("Session L&og...");

} // namespace

void TMainForm::BuildSessionLogTools()
{
    SessionLog1 = Tools->addAction(kMenuText);
    SessionLog1->setObjectName(QStringLiteral("SessionLog1"));
    SessionLog1->setCheckable(true);
    Bind(SessionLog1, &QAction::triggered, &TMainForm::SessionLog1Click);
}

// Starts logging to a file the user picks, or stops it.
void TMainForm::SessionLog1Click()
{
    QString error;
    if (engine_->SessionLogActive())
        engine_->StopSessionLog(error);
    else if (const QString path = ChooseSessionLogFile(); !path.isEmpty())
        if (engine_->StartSessionLog(path, error))
            sessionLogPath_ = path;
    ShowSessionLogState();
    if (!error.isEmpty())
        ShowErrorBox(error, QStringLiteral("Session Log"));
}

// While on, the menu item names the file it writes, its tooltip the whole path.
void TMainForm::ShowSessionLogState()
{
    const bool on = engine_->SessionLogActive();
    SessionLog1->setChecked(on);
    if (!on) {
        SessionLog1->setText(kMenuText);
        SessionLog1->setToolTip({});
        return;
    }
    QString name = QFileInfo(sessionLogPath_).fileName();
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    SessionLog1->setText(QStringLiteral("Session L&og: ") + name);
    SessionLog1->setToolTip(QStringLiteral("Session Log: ") + QDir::toNativeSeparators(sessionLogPath_));
}

// A dialog of its own each time, like the source file's. The log is appended to, so picking
// an existing file asks nothing.
QString TMainForm::ChooseSessionLogFile()
{
    QFileDialog dialog(this, QStringLiteral("Session Log"));
    dialog.setObjectName(QStringLiteral("SessionLogDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A new name each session, sorting by when it began.
    dialog.selectFile(QDateTime::currentDateTime().toString(QStringLiteral("'korvane-'yyyyMMdd-HHmmss'.log'")));
    SizeToShowColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
