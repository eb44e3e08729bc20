// The main window's session log: the Tools menu and its command, and the hooks that hand the
// log what the pane is given and what goes out on the port.
#include "app/Main.h"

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
    if (sessionLog_.Active()) {
        if (!sessionLog_.Stop())
            error = sessionLog_.Error();
    } else if (const QString path = ChooseSessionLogFile(); !path.isEmpty()) {
        if (!sessionLog_.Start(path))
            error = sessionLog_.Error();
    }
    SessionLog1->setChecked(sessionLog_.Active());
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

void TMainForm::PortWrite(const QByteArray &bytes)
{
    SerialLink1->PortWriteText(bytes);
    if (!sessionLog_.Sent(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        SessionLogFailed();
}

void TMainForm::LogShown(qsizetype from)
{
    if (sessionLog_.Active() && !sessionLog_.Shown(QStringView(pendingLog_).sliced(from)))
        SessionLogFailed();
}

void TMainForm::LogCleared()
{
    if (!sessionLog_.Cleared())
        SessionLogFailed();
}

// The console goes on; the box waits for the event loop, since a serial handler or a job step
// may be the one that found the file unwritable.
void TMainForm::SessionLogFailed()
{
    SessionLog1->setChecked(false);
    const QString message = sessionLog_.Error();
    QTimer::singleShot(0, qApp, [message] { ShowErrorBox(message); });
}
