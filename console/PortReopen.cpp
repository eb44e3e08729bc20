// SPDX-License-Identifier: MIT
#include "console/PortReopen.h"

#include "console/JobEngine.h"
#include "link/SerialLink.h"

// Gives the link the name, then tries to open it; an ESerialLink becomes false, while other
// exceptions reach the caller.
bool ReopenLostPort(TSerialLink &link, TJobEngine &engine, const QString &name)
{
    link.setPort(name);
    try {
        link.PortOpen();
    } catch (const ESerialLink &) {
        return false; // not back yet
    }
    engine.AppendLogLine("Port " + link.port().toStdString() + " is back");
    return true;
}
