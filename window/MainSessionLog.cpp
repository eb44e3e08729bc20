// The main window's session log: the Tools menu and its command; the engine writes the log as
// the pane is given its text and as bytes go out.
#include "window/Main.h"

#include "link/SerialLink.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QTimer>
#include <stdexcept>

void TMainForm::BuildTools()
{
    Tools = new QMenu(QStringLiteral("&Tools"), menuBar());
    Tools->setObjectName(QStringLiteral("Tools"));
    SessionLog1 = Tools->addAction(QStringLiteral("&Session Log..."));
    SessionLog1->setObjectName(QStringLiteral("SessionLog1"));
    SessionLog1->setCheckable(true);
    menuBar()->addMenu(Tools);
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
