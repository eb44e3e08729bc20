// SPDX-License-Identifier: MIT
// A port that vanishes while open (an adapter unplugged, a line hung up) is opened again by
// itself, once a second, with the same rate and lines; a job the loss paused goes on from the
// start of its sector. The Tools menu turns it off; Disconnect ends the waiting.
#include "window/Main.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"
#include "window/StoredOptions.h"
#include "console/PortReopen.h"
#include "link/LinkMessages.h"
#include "link/PortList.h"
#include "link/SerialLink.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

void TMainForm::BuildReconnectTools()
{
    ReopenPort1 = Tools->addAction(QStringLiteral("Reopen a &Lost Port"));
    ReopenPort1->setObjectName(QStringLiteral("ReopenPort1"));
    ReopenPort1->setCheckable(true);
    ReopenPort1->setChecked(ReadStoredOptions(*AppSettings()).ReopenLostPort);
    Bind(ReopenPort1, &QAction::triggered, &TMainForm::ReopenPort1Click);
    reopenTimer_.setInterval(kReopenMs);
    connect(&reopenTimer_, &QTimer::timeout, this, [this] { RunHandler([this] { ReopenTick(); }); });
}

void TMainForm::ReopenPort1Click()
{
    if (!ReopenPort1->isChecked() && WaitingForPort())
        StopWaiting();
    const auto settings = AppSettings();
    settings->setValue(SettingsKeys::kReopenLostPort, ReopenPort1->isChecked());
}

// The device went away: back to the closed state, a running job paused. With reopening on,
// the log says what happens next instead of a box that would wait for the user.
void TMainForm::SerialLink1LinkLost(const QString &message)
{
    dtrWas_ = cbSetDTR->isChecked();
    rtsWas_ = cbSetRTS->isChecked();
    ShowClosedState();
    ShowCts(false);
    ShowDsr(false);
    ShowRlsd(false);
    engine_->PauseJob();
    if (ReopenPort1->isChecked()) {
        AppendLogLine(message.toStdString() + "; Korvane opens it again once it is back, and Disconnect stops waiting");
        reopenTimer_.start();
        btnDisconnect->setEnabled(true);
        ShowJobState();
        return;
    }
    ShowQueued();
    ShowJobState();
    // The next step is the user's: the box says what it is.
    const QString next = engine_->JobRunning()
                             ? QStringLiteral("; connect again when the port is back, and the paused job goes on from "
                                              "the start of its sector")
                             : QStringLiteral("; connect again when the port is back");
    QTimer::singleShot(0, qApp, [message, next] {
        ShowErrorBox(message + next + QStringLiteral(". Tools > Reopen a Lost Port opens it by itself"),
                     QStringLiteral("Port Lost"));
    });
}

void TMainForm::ReopenTick()
{
    if (SerialLink1->PortConnected()) {
        reopenTimer_.stop();
        return;
    }
    if (!ReopenLostPort(*SerialLink1, *engine_, reopenName_.isEmpty() ? cbPort->currentText() : reopenName_))
        return;
    reopenTimer_.stop();
    ShowQueued();
    PortBack();
    // The lines as the user had them; opening raised both.
    cbSetDTR->setChecked(dtrWas_);
    cbSetRTS->setChecked(rtsWas_);
}

void TMainForm::PortBack()
{
    reopenTimer_.stop();
    reopenName_ = PortReopenName(SerialLink1->port());
    ShowOpenState();
    ShowCts(SerialLink1->PortModemStatus() & 0x1);
    ShowDsr(SerialLink1->PortModemStatus() & 0x2);
    ShowRlsd(SerialLink1->PortModemStatus() & 0x8);
    engine_->ResumeJob();
    ShowQueued();
    ShowJobState();
}

void TMainForm::StopWaiting()
{
    reopenTimer_.stop();
    AppendLogLine("Korvane no longer waits for port " + SerialLink1->port().toStdString());
    ShowClosedState();
    ShowJobState();
}
