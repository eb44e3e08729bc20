// SPDX-License-Identifier: MIT
#include "ReconnectLine.h"

#include "common/SimDrive_win.h"

// The COM port's link is the launcher's to re-point; the drive behind it is gone.
void TReconnectLine::Unplug() {}

std::unique_ptr<SimDrive> TReconnectLine::Start(const QStringList &args)
{
    if (!port_.isEmpty())
        ServeNextDriveOn(port_);
    auto drive = std::make_unique<SimDrive>(args);
    port_ = drive->portPath();
    return drive;
}
