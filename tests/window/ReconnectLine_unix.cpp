// SPDX-License-Identifier: MIT
#include "ReconnectLine.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

// Keeps one link name in the folder and re-points it at each new drive's port, so the name
// outlives the drive.
void TReconnectLine::Unplug()
{
    QFile::remove(port_);
}

std::unique_ptr<SimDrive> TReconnectLine::Start(const QStringList &args)
{
    auto drive = std::make_unique<SimDrive>(args);
    port_ = QDir(folder_).filePath(QStringLiteral("port"));
    // QFile::link fails if the name already exists.
    QFile::remove(port_);
    if (!QFile::link(drive->portPath(), port_))
        throw std::runtime_error("cannot link " + port_.toStdString());
    return drive;
}
