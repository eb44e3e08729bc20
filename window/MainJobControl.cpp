// SPDX-License-Identifier: MIT
// Job control in the Tools menu and around it: Stop, the drive's error marker, the question
// before a write, the silent drive named in the log, and the title showing the connection and
// how far a job is.
#include "window/Main.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"
#include "window/StoredOptions.h"
#include "console/JobWords.h"
#include "link/LinkMessages.h"
#include "link/SerialLink.h"
#include "transfer/JobSteps.h"
#include "transfer/VisibleText.h"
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

void TMainForm::BuildJobTools()
{
    StopJob1 = Tools->addAction(QStringLiteral("S&top Job"));
    StopJob1->setObjectName(QStringLiteral("StopJob1"));
    StopJob1->setShortcut(QKeySequence(QStringLiteral("Ctrl+.")));
    StopJob1->setEnabled(false);
    ErrorMarker1 = Tools->addAction(QStringLiteral("Error &Marker..."));
    ErrorMarker1->setObjectName(QStringLiteral("ErrorMarker1"));
    if (const TStoredOptions stored = ReadStoredOptions(*AppSettings()); stored.Marker)
        engine_->SetMarker(stored.Marker->toStdString());
    Bind(StopJob1, &QAction::triggered, &TMainForm::StopJob1Click);
    Bind(ErrorMarker1, &QAction::triggered, &TMainForm::ErrorMarker1Click);
    jobTimer_.setInterval(kJobTickMs);
    connect(&jobTimer_, &QTimer::timeout, this, [this] { RunHandler([this] { JobTick(); }); });
}

// A drive that answers is let finish what it is on; one that has fallen silent, or a port that
// is gone, would keep a polite stop waiting for ever.
void TMainForm::StopJob1Click()
{
    restart_.reset(); // Stop is the user's last word: nothing new starts after it
    engine_->Stop();
    ShowQueued();
}

bool TMainForm::ConfirmWrite(const TJobPlan &plan, bool loadedBefore)
{
    ShowQueuedNow();
    const std::string question
        = WriteQuestion(plan, sourcePath_.toStdString(), sourceData_.size(), loadedBefore);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Write"), QString::fromStdString(question), QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    QPushButton *write = box.addButton(QStringLiteral("&Write"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == write;
}

void TMainForm::JobStarted()
{
    if (!engine_->JobRunning())
        return;
    jobClock_.start();
    jobTimer_.start();
    ShowJobState();
}

// The job keeps waiting for a silent drive (a slow one may still answer); the log says once
// what is going on and what ends it.
void TMainForm::JobTick()
{
    if (!engine_->JobRunning()) {
        jobTimer_.stop();
        ShowJobState();
        return;
    }
    engine_->Tick(DriveSilenceMs, NoGoodLogMs);
    ShowJobState();
}

void TMainForm::ShowJobState()
{
    const TJobView job = JobNow();
    QString title = QStringLiteral("Korvane");
    if (job.JobMode != JobModes::kIdle) {
        const TJobWords words = JobWordsOf(job, jobClock_.isValid() ? jobClock_.elapsed() : 0, NoGoodNoticeMs);
        title += QStringLiteral(" \u2014 ") + QString::fromStdString(words.Progress);
        if (!words.Counts.empty())
            title += QStringLiteral(" (%1)").arg(QString::fromStdString(words.Counts));
        if (!words.NoGood.empty())
            title += QStringLiteral(" \u2014 ") + QString::fromStdString(words.NoGood);
    } else if (SerialLink1->PortConnected()) {
        title += QStringLiteral(" \u2014 ") + SerialLink1->port() + QStringLiteral(", ") + cbBaudRate->currentText();
    }
    if (WaitingForPort())
        title += QStringLiteral(" \u2014 waiting for port ") + SerialLink1->port();
    if (windowTitle() != title)
        setWindowTitle(title);
    StopJob1->setEnabled(job.JobMode != JobModes::kIdle);
    ShowScriptState();
}

// Titled after the job, the first line how it ended, the sectors counted below it.
void TMainForm::ShowJobEndBox(const TLogSegment &segment)
{
    const bool failed = segment.Box == TLogSegment::TBox::Error;
    // A control character from outside (a path, a drive's line) is spelled out, as in any error box.
    const QString text = failed ? WithFullStop(QString::fromStdString(VisibleText(segment.BoxText.toStdString())))
                                : segment.BoxText;
    QMessageBox box(failed ? QMessageBox::Critical : QMessageBox::NoIcon, segment.BoxTitle, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(segment.BoxDetail);
    box.exec();
}

// Closing the window ends the program; during a job that is asked first.
void TMainForm::closeEvent(QCloseEvent *event)
{
    if (engine_->JobRunning()) {
        if (!AskStopJob(QStringLiteral("A job is running. Stop it and close Korvane?"))) {
            event->ignore();
            return;
        }
        restart_.reset();
        RunHandler([this] { engine_->StopNow(false); }); // no box about the job as the window closes
        ShowQueuedNow();
    }
    QMainWindow::closeEvent(event);
}
