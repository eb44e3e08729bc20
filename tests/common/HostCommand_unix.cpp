// SPDX-License-Identifier: MIT
#include "common/HostCommand.h"

#include <QProcess>

// Starts the tool directly, with no shell; timeoutMs bounds the start and the run separately, and
// a failed start puts its reason in err.
THostResult RunHostCommand(const QString &program, const QStringList &args, int timeoutMs)
{
    THostResult result;
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForStarted(timeoutMs)) {
        result.err = tool.errorString().toLocal8Bit();
        return result;
    }
    result.ran = true;
    tool.waitForFinished(timeoutMs);
    // A crashed tool gives -1.
    result.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    result.out = tool.readAllStandardOutput();
    result.err = tool.readAllStandardError();
    return result;
}
