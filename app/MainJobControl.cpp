// Job control in the Tools menu and around it: Stop, the drive's error marker, the question
// before a write, the silent drive named in the log, and the title showing the connection and
// how far a job is.
#include "app/Main.h"

#include "link/SerialLink.h"
#include "transfer/Dispatcher.h"
#include "transfer/JobProgress.h"
#include "transfer/WriteQuestion.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <memory>
#include <stdexcept>

namespace {

// How often a running job's title and its wait for the drive are looked at.
constexpr int kJobTickMs = 1000;

// The marker outlives the run: a drive that words its refusals otherwise is set up once.
const QString kMarkerKey = QStringLiteral("ErrorMarker");

// A file of its own on every system, also on Windows, where the tests can point it elsewhere.
std::unique_ptr<QSettings> Settings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Korvane"),
                                       QStringLiteral("Korvane"));
}

QString SecondsText(int ms)
{
    return QString::number(ms / 1000.0) + QStringLiteral(" s");
}

} // namespace

void TMainForm::BuildJobTools()
{
    Tools->addSeparator();
    StopJob1 = Tools->addAction(QStringLiteral("S&top Job"));
    StopJob1->setObjectName(QStringLiteral("StopJob1"));
    StopJob1->setShortcut(QKeySequence(QStringLiteral("Ctrl+.")));
    StopJob1->setEnabled(false);
    ErrorMarker1 = Tools->addAction(QStringLiteral("Error &Marker..."));
    ErrorMarker1->setObjectName(QStringLiteral("ErrorMarker1"));
    if (const auto settings = Settings(); settings->contains(kMarkerKey))
        Job.Answer.SetMarker(settings->value(kMarkerKey).toString().toStdString());
    Bind(StopJob1, &QAction::triggered, &TMainForm::StopJob1Click);
    Bind(ErrorMarker1, &QAction::triggered, &TMainForm::ErrorMarker1Click);
    jobTimer_.setInterval(kJobTickMs);
    connect(&jobTimer_, &QTimer::timeout, this, [this] { RunHandler([this] { JobTick(); }); });
}

// A drive that answers is let finish what it is on; one that has fallen silent, or a port that
// is gone, would keep a polite stop waiting for ever.
void TMainForm::StopJob1Click()
{
    if (Job.JobMode == 0)
        return;
    if (silenceLogged_ || !SerialLink1->PortConnected())
        StopJobNow(Job, *this);
    else
        RequestStop(Job, *this);
    ShowJobState();
}

void TMainForm::ErrorMarker1Click()
{
    bool ok = false;
    const QString marker = QInputDialog::getText(
        this, QStringLiteral("Error Marker"),
        QStringLiteral("A line of the drive's answer to a job's command that begins with this text (any case)\n"
                       "is the drive refusing it. Leave it empty to turn the check off."),
        QLineEdit::Normal, QString::fromStdString(Job.Answer.Marker()), &ok);
    if (!ok)
        return;
    Job.Answer.SetMarker(marker.trimmed().toStdString());
    const auto settings = Settings();
    settings->setValue(kMarkerKey, QString::fromStdString(Job.Answer.Marker()));
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw std::runtime_error("The error marker holds until Korvane ends; it could not be kept in "
                                 + QDir::toNativeSeparators(settings->fileName()).toStdString());
}

bool TMainForm::ConfirmWrite(const TJobPlan &plan, bool loadedBefore)
{
    ShowPending();
    const std::string question
        = WriteQuestion(plan, sourcePath_.toStdString(), Job.SourceData.size(), loadedBefore);
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QString::fromStdString(question), QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    QPushButton *write = box.addButton(QStringLiteral("&Write"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == write;
}

void TMainForm::JobStarted()
{
    if (Job.JobMode == 0)
        return;
    jobClock_.start();
    sincePrompt_.start();
    silenceLogged_ = false;
    jobTimer_.start();
    ShowJobState();
}

// The job keeps waiting for a silent drive (a slow one may still answer); the log says once
// what is going on and what ends it.
void TMainForm::JobTick()
{
    if (Job.JobMode == 0) {
        jobTimer_.stop();
        ShowJobState();
        return;
    }
    if (!silenceLogged_ && sincePrompt_.elapsed() >= DriveSilenceMs) {
        silenceLogged_ = true;
        AppendLogLine("The drive has not answered for " + SecondsText(DriveSilenceMs).toStdString()
                      + "; Tools > Stop Job (Ctrl+.) ends the job");
    }
    ShowJobState();
}

void TMainForm::ShowJobState()
{
    QString title = QStringLiteral("Korvane");
    if (Job.JobMode != 0) {
        const std::int64_t done = std::int64_t{Job.SectorsPlanned} - Job.SectorsLeft;
        title += QStringLiteral(" \u2014 ")
                 + QString::fromStdString(JobProgressText(Job.JobMode == 2, done, Job.SectorsPlanned,
                                                          jobClock_.isValid() ? jobClock_.elapsed() : 0));
    } else if (SerialLink1->PortConnected()) {
        title += QStringLiteral(" \u2014 ") + SerialLink1->port() + QStringLiteral(", ") + cbBaudRate->currentText();
    }
    if (windowTitle() != title)
        setWindowTitle(title);
    StopJob1->setEnabled(Job.JobMode != 0);
}

// Closing the window ends the program; during a job that is asked first.
void TMainForm::closeEvent(QCloseEvent *event)
{
    if (Job.JobMode != 0) {
        if (!AskStopJob(QStringLiteral("A job is running. Stop it and close Korvane?"))) {
            event->ignore();
            return;
        }
        RunHandler([this] { StopJobNow(Job, *this); });
    }
    QMainWindow::closeEvent(event);
}
