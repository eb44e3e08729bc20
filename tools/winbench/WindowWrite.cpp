// SPDX-License-Identifier: MIT
// korvane-winbench-window: the real window's write job, driven as a user would, on Qt's
// offscreen platform: the port picked and Connect, the range typed, "Write", Enter T, Start;
// the file dialog is given the source file, the question before the write is answered
// "&Write", and the final box is closed the moment it is shown. Only the window's widgets and
// boxes are looked at. Prints "key=value" lines: the final box's text and the seconds from the
// Start click to it; or error=... and exit 1.
// Usage: korvane-winbench-window --port COM5 --sectors N --source FILE
#include "DialogAnswerer.h"
#include "WindowWait.h"
#include "Workload.h"

#include "window/AppIdentity.h"
#include "window/Main.h"
#include "viewer/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace {

using bench::LastLogLine;
using bench::WaitFor;

using Clock = std::chrono::steady_clock;

int Error(const std::string &what)
{
    std::printf("error=%s\n", what.c_str());
    return 1;
}

void FillRange(TMainForm &window, const bench::TJobRange &range)
{
    // In the order a user must type them: the start fields overwrite the end ones.
    window.edTrack->setText(QStringLiteral("0"));
    window.edEndTrack->setText(QString::fromStdString(bench::Hex(range.lastTrack)));
    window.edHead->setText(QString::fromStdString(bench::Hex(bench::kHead)));
    window.edStartSector->setText(QString::fromStdString(bench::Hex(range.firstSector)));
    window.edEndSector->setText(QString::fromStdString(bench::Hex(bench::kSectorsPerTrack - 1)));
}

int RunWrite(const QString &port, int sectors, const QString &source, int timeoutS)
{
    // As main() builds it: the viewer made after the window, hidden, and the window shown.
    TMainForm window;
    TForm1 viewer([&window] { return window.RedactorText; });
    viewer.setAttribute(Qt::WA_QuitOnClose, false);
    window.Form1 = &viewer;
    window.show();

    TDialogAnswerer answerer;
    answerer.sourceFile = source;
    QEventLoop loop;
    QString box;
    Clock::time_point boxAt {};
    answerer.onBox = [&](const QString &text) {
        if (box.isEmpty()) {
            box = text;
            boxAt = Clock::now();
        }
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    };

    const int index = window.cbPort->findText(port);
    if (index < 0) {
        QStringList listed;
        for (int i = 0; i < window.cbPort->count(); ++i)
            listed << window.cbPort->itemText(i);
        return Error(port.toStdString() + " is not in the port list (" + listed.join(u' ').toStdString() + ")");
    }
    window.cbPort->setCurrentIndex(index);
    window.btnConnect->click();
    if (!window.btnDisconnect->isEnabled())
        return Error("cannot connect: " + box.toStdString());
    FillRange(window, bench::RangeOf(sectors));
    window.cbCommand->setCurrentIndex(1); // "Write"
    window.Button3->click();
    if (!WaitFor([&] { return LastLogLine(window).endsWith(QStringLiteral("T>")); }, 10000))
        return Error("no prompt after Enter T");

    // Only a safety net: the benchmark watches the drive's side and ends a job that stops moving.
    bool timedOut = false;
    QTimer::singleShot(std::chrono::seconds(timeoutS), &loop, [&] {
        timedOut = true;
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        loop.quit();
    });
    const auto start = Clock::now();
    window.Button4->click(); // "Start"
    if (box.isEmpty() && !timedOut)
        loop.exec();
    if (box.isEmpty())
        return Error("no final box within " + std::to_string(timeoutS) + " s");
    std::printf("box=%s\nseconds=%.9g\n", box.toStdString().c_str(),
                std::chrono::duration<double>(boxAt - start).count());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QString port, source;
    int sectors = 0, timeoutS = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--port")
            port = QString::fromLocal8Bit(argv[i + 1]);
        else if (name == "--sectors")
            sectors = std::atoi(argv[i + 1]);
        else if (name == "--source")
            source = QString::fromLocal8Bit(argv[i + 1]);
        else if (name == "--timeout")
            timeoutS = std::atoi(argv[i + 1]);
        else
            return Error("unknown option " + std::string(name));
    }
    if (port.isEmpty() || sectors <= 0 || source.isEmpty())
        return Error("usage: korvane-winbench-window --port COM5 --sectors N --source FILE [--timeout S]");

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    NameApplication();
    // No settings of the user's: the job runs as on a machine that never ran Korvane.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    const int code = RunWrite(port, sectors, source, timeoutS);
    std::fflush(stdout);
    return code;
}
