// SPDX-License-Identifier: MIT
#pragma once
// A line that comes back under the same name with another drive on it, as a re-plugged
// adapter does: on Linux a link re-pointed at the new drive's pty, under Wine the same COM port
// mapped to it.
#include "common/SimDrive.h"

#include <QString>
#include <QStringList>
#include <memory>

class TReconnectLine {
public:
    explicit TReconnectLine(const QString &folder) : folder_(folder) {}
    // A drive serving the line; the one before it is gone by then.
    std::unique_ptr<SimDrive> Start(const QStringList &args);
    // The drive that hung up is unplugged: its name leads nowhere until the next Start. On Linux
    // the link goes, as an unplugged adapter's device node does, so that a reopen cannot find
    // the freed pty number given meanwhile to another test's drive.
    void Unplug();
    // The name the window opens.
    QString Port() const { return port_; }

private:
    QString folder_, port_;
};
