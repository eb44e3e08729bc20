// SPDX-License-Identifier: MIT
// korvane's --help and --version: answered on standard output before any window, so with no
// display at all (help2man asks them so while the package builds); any other command line still
// goes on to the window.
#include "korvane/Version.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct TStart {
    int exitCode = -1;
    bool crashed = false;
    QString out, err;
};

// The X11 platform with no display to reach: a program that opens a window cannot start.
TStart RunWithNoDisplay(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KORVANE_WINDOW_PATH), arguments);
    TStart start;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    start.crashed = process.exitStatus() != QProcess::NormalExit;
    start.exitCode = process.exitCode();
    start.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    start.err = QString::fromLocal8Bit(process.readAllStandardError());
    return start;
}

} // namespace

TEST(StartOptions, VersionAndHelpNeedNoDisplay)
{
    const QString version = QStringLiteral("korvane " KORVANE_VERSION "\n");
    struct Case {
        QStringList arguments;
        bool help;
    };
    const Case cases[] = {
        {{"--version"}, false},
        {{"-v"}, false},
        {{"-reverse", "--version"}, false}, // Qt's own option beside it
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--version", "--help"}, true},
    };
    for (const Case &c : cases) {
        const TStart start = RunWithNoDisplay(c.arguments);
        const QString args = c.arguments.join(' ');
        EXPECT_FALSE(start.crashed) << args.toStdString();
        EXPECT_EQ(start.exitCode, 0) << args.toStdString();
        EXPECT_EQ(start.err, QString()) << args.toStdString();
        if (c.help) {
            EXPECT_TRUE(start.out.startsWith("Usage: korvane [options]\n")) << start.out.toStdString();
            EXPECT_TRUE(start.out.contains("-v, --version")) << start.out.toStdString();
            EXPECT_TRUE(start.out.contains("-h, --help")) << start.out.toStdString();
        } else {
            EXPECT_EQ(start.out, version) << args.toStdString();
        }
    }
}

// "-reverse" is Qt's: not read as -r -e -v..., it reaches QApplication, which here finds no
// display, as any start of the window would.
TEST(StartOptions, OtherCommandLinesGoOnToTheWindow)
{
    for (const QStringList &arguments : {QStringList(), QStringList{"-reverse"}, QStringList{"--unknown"}}) {
        const TStart start = RunWithNoDisplay(arguments);
        EXPECT_EQ(start.out, QString()) << arguments.join(' ').toStdString();
        EXPECT_TRUE(start.crashed || start.exitCode != 0) << arguments.join(' ').toStdString();
        EXPECT_TRUE(start.err.contains("platform plugin")) << start.err.toStdString();
    }
}
