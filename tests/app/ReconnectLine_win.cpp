/*
 * Starts successive simulated drives on one port name.
 */
#include "ReconnectLine.h"

#include "common/SimDrive_win.h"

std::unique_ptr<SimDrive> TReconnectLine::Start(const QStringList &args)
{
    // Empty on the first start, with no port to reuse.
    if (!port_.isEmpty())
        ServeNextDriveOn(port_);
    auto drive = std::make_unique<SimDrive>(args);
    port_ = drive->portPath();
    return drive;
}
