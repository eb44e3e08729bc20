// SPDX-License-Identifier: MIT
// The port list read anew: each time the box drops down, and on the Tools menu's command.
#include "window/Main.h"

#include "window/PortBox.h"
#include "window/PortChoice.h"
#include "link/PortList.h"
#include "link/SerialLink.h"

#include <QAction>
#include <QMenu>

void TMainForm::BuildPortTools()
{
    RefreshPorts1 = Tools->addAction(QStringLiteral("&Refresh Ports"));
    RefreshPorts1->setObjectName(QStringLiteral("RefreshPorts1"));
    Bind(RefreshPorts1, &QAction::triggered, &TMainForm::RefreshPorts1Click);
    // Each drop-down of the list reads it quietly: the log would fill with it.
    connect(static_cast<TPortBox *>(cbPort), &TPortBox::aboutToShowPopup, this, [this] {
        RunHandler([this] { RefreshPorts(); });
    });
}

void TMainForm::RefreshPorts1Click()
{
    const QStringList added = RefreshPorts();
    const int count = cbPort->count();
    std::string text = "Refresh Ports: ";
    if (count == 0)
        text += "no ports found";
    else
        text += std::to_string(count) + (count == 1 ? " port, " : " ports, ")
                + (added.isEmpty() ? std::string("no new ports") : "new: " + added.join(QStringLiteral(", ")).toStdString());
    AppendLogLine(text);
}

QStringList TMainForm::RefreshPorts()
{
    QStringList listed;
    ListSerialPorts(listed);
    const QString openPort = SerialLink1->PortConnected() ? SerialLink1->port() : QString();
    const TPortChoice choice = ChoosePorts(listed, cbPort->currentText(), openPort);
    QStringList shown;
    for (int i = 0; i < cbPort->count(); ++i)
        shown << cbPort->itemText(i);
    QStringList added;
    for (const QString &item : choice.items)
        if (!shown.contains(item))
            added << item;
    if (choice.items == shown && choice.current == cbPort->currentIndex())
        return added; // nothing changed: the list keeps its place
    const QSignalBlocker quiet(cbPort);
    cbPort->clear();
    cbPort->addItems(choice.items);
    cbPort->setCurrentIndex(choice.current);
    return added;
}
