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
    // The name the window opens.
    QString Port() const { return port_; }

private:
    QString folder_, port_;
};
