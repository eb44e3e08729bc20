// SPDX-License-Identifier: MIT
#pragma once
// Runs a Linux tool the tests rely on (ddrescuelog) and waits for it. Under Wine the Windows
// build of the tests runs it on the Linux side, its Windows path arguments translated.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct THostResult {
    bool ran = false; // false: the tool could not be started
    int exitCode = -1;
    QByteArray out, err;
};

THostResult RunHostCommand(const QString &program, const QStringList &args, int timeoutMs = 30000);
