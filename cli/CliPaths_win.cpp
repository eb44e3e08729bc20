// SPDX-License-Identifier: MIT
#include "cli/CliPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

std::vector<std::string> CommandLineWords(int, char **)
{
    // The narrow argv is in the code page; the command line itself is Unicode.
    std::vector<std::string> words;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        words.push_back(arguments[i].toStdString());
    return words;
}

std::filesystem::path ArgumentPath(const std::string &word)
{
    return std::filesystem::path(QString::fromStdString(word).toStdU16String());
}

std::string ShownPath(const std::filesystem::path &path)
{
    const QString text = QString::fromStdU16String(path.u16string());
    return QDir::toNativeSeparators(QFileInfo(text).absoluteFilePath()).toStdString();
}
