// SPDX-License-Identifier: MIT
#include "window/StartOptions.h"

#include "korvane/Version.h"

#include <QCommandLineParser>

#include <cstdio>

std::optional<int> AnswerStartOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    // "-reverse" is Qt's option, not -r -e -v ...: single-dash words stay whole.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Serial console and sector transfer for hard disk drive diagnostics.\n"
        "Opens the window: pick a port and a baud rate, connect, type command lines to the\n"
        "drive's console and read its answers; read a range of sectors into one file per\n"
        "track, or write a range of sectors from a file. korvane-cli runs the same jobs\n"
        "from a terminal. Qt's own options (-platform, -style ...) are accepted too."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    // Unknown options are Qt's or the user's; they went unread before and still do.
    parser.parse(arguments);

    if (parser.isSet(help)) {
        // The usage line names the program as help2man and the manual page expect.
        QString text = parser.helpText();
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        text.replace(0, end, QStringLiteral("Usage: korvane [options]"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs("korvane " KORVANE_VERSION "\n", stdout);
        return 0;
    }
    return std::nullopt;
}
