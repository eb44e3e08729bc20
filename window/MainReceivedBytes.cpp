// SPDX-License-Identifier: MIT
// Tools > Received Bytes: the last 64 KiB the port gave, as a hex dump that follows new data a
// few times a second while the window is open.
#include "window/Main.h"

#include "viewer/ReceivedBytesWindow.h"
#include "window/ToolPlacement.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

namespace {

constexpr int kReceivedRefreshMs = 250;

} // namespace

void TMainForm::BuildReceivedBytesTools()
{
    ReceivedBytes1 = Tools->addAction(QStringLiteral("Received &Bytes..."));
    ReceivedBytes1->setObjectName(QStringLiteral("ReceivedBytes1"));
    Bind(ReceivedBytes1, &QAction::triggered, &TMainForm::ReceivedBytes1Click);
    receivedTimer_.setInterval(kReceivedRefreshMs);
    connect(&receivedTimer_, &QTimer::timeout, this, [this] { FollowReceived(); });
}

void TMainForm::ReceivedBytes1Click()
{
    if (!ReceivedBytesWindow1) {
        ReceivedBytesWindow1 = new TReceivedBytesWindow(this);
        connect(ReceivedBytesWindow1, &TReceivedBytesWindow::hidden, &receivedTimer_, &QTimer::stop);
        new TToolPlacement(*ReceivedBytesWindow1, *this, *menuBar(), *Panel1, *Memo1, QStringLiteral("ReceivedBytes"));
    }
    ReceivedBytesWindow1->findChild<TToolPlacement *>()->Open();
    FollowReceived();
    receivedTimer_.start();
}

void TMainForm::FollowReceived()
{
    if (!ReceivedBytesWindow1 || !ReceivedBytesWindow1->isVisible())
        return;
    const TReceivedBytes received = engine_->ReceivedSince(ReceivedBytesWindow1->End());
    ReceivedBytesWindow1->Append(received.First, received.Bytes);
}
