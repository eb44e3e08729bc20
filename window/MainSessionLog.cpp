// The main window's session log: its command in the Tools menu; the engine writes the log as
// the pane is given its text and as bytes go out.
#include "window/Main.h"

#include "link/SerialLink.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <stdexcept>

void TMainForm::BuildSessionLogTools()
{
    SessionLog1 = Tools->addAction(QStringLiteral("Session L&og..."));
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
        engine_->StartSessionLog(path, error);
    SessionLog1->setChecked(engine_->SessionLogActive());
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
