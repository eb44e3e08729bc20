// SPDX-License-Identifier: MIT
// A read job in a process of its own, for the tests that kill the program mid-job: every text
// the job logs is also written to stdout at once, so the test knows what the log showed.
// Usage: korvane_jobrunner PORT TRACK ENDTRACK HEAD STARTSECTOR ENDSECTOR [CHOICE [SESSIONLOG]]
// CHOICE answers the question over existing track files ("Resume", "Overwrite"; "-" for none).
// With SESSIONLOG the session is logged to that file from the connect on.
#include "WindowHarness.h"
#include "window/AppIdentity.h"
#include "../common/ThreadSanitizerQt.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char **argv)
{
    if (argc < 7 || argc > 9)
        return 2;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // the log's line ends as they are
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    NameApplication();
    // No settings of the user's: the job runs as on a machine that never ran Korvane. The folder
    // goes inside KORVANE_RUNNER_TEMP when set, a folder of the test's that outlives a kill.
    QTemporaryDir settingsDir(qEnvironmentVariable("KORVANE_RUNNER_TEMP", QDir::tempPath()) + "/settings-XXXXXX");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    const QString port = QString::fromLocal8Bit(argv[1]);
    OfferPorts(port);

    TMainForm window;
    window.Engine().SetLogTap([](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    });
    window.show();
    TModalAnswerer answerer;
    if (argc >= 8 && QLatin1String(argv[7]) != QLatin1String("-"))
        answerer.choice = QString::fromLocal8Bit(argv[7]);
    if (!Connect(window, port))
        return 1;
    if (argc >= 9) {
        answerer.sourceFile = QString::fromLocal8Bit(argv[8]);
        window.SessionLog1->trigger();
        answerer.sourceFile.clear();
        if (!window.SessionLog1->isChecked())
            return 1;
    }
    FillRange(window, {argv[2], argv[3], argv[4], argv[5], argv[6]});
    StartJob(window, 0);
    WaitUntil([&] { return window.JobNow().JobMode == 0; }, 600000);
    return 0;
}
