// SPDX-License-Identifier: MIT
#pragma once
// Under Wine only: the next SimDrive started serves the COM port given (its link points at the
// new drive's pty), as a re-plugged adapter comes back under its old name.
#include <QString>

void ServeNextDriveOn(const QString &comPort);
