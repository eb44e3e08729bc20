// Tools > Received Bytes: the last 64 KiB the port gave, as a hex dump that follows new data a
// few times a second while the window is open.
#include "window/Main.h"

#include "viewer/ReceivedBytesWindow.h"

#include <QAction>
#include <QMenu>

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
    }
    ReceivedBytesWindow1->show();
    ReceivedBytesWindow1->raise();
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
