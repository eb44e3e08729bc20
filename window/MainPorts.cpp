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
    Bind(RefreshPorts1, &QAction::triggered, &TMainForm::RefreshPorts);
    Bind(static_cast<TPortBox *>(cbPort), &TPortBox::aboutToShowPopup, &TMainForm::RefreshPorts);
}

void TMainForm::RefreshPorts()
{
    QStringList listed;
    ListSerialPorts(listed);
    const QString openPort = SerialLink1->PortConnected() ? SerialLink1->port() : QString();
    const TPortChoice choice = ChoosePorts(listed, cbPort->currentText(), openPort);
    QStringList shown;
    for (int i = 0; i < cbPort->count(); ++i)
        shown << cbPort->itemText(i);
    if (choice.items == shown && choice.current == cbPort->currentIndex())
        return; // nothing changed: the list keeps its place
    const QSignalBlocker quiet(cbPort);
    cbPort->clear();
    cbPort->addItems(choice.items);
    cbPort->setCurrentIndex(choice.current);
}
