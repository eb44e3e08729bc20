// SPDX-License-Identifier: MIT
#include "window/AppSettings.h"

#include "transfer/JobFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>

namespace {

std::filesystem::path FsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// What is wrong with the settings path as a file; empty when QSettings may open it. A FIFO would
// hold QSettings' open until another program writes to it, and a folder would lose every choice.
std::string PathProblem(const QString &path)
{
    return NotAFile(FsPath(path));
}

// The file of the run's own that stands in for a settings path that is no file.
QString StandInPath()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/korvane-settings-XXXXXX"));
    if (!folder.isValid()) // nowhere to keep it: a name nothing can be made under
        return QDir::tempPath() + QStringLiteral("/korvane-settings-missing/Korvane.ini");
    return folder.filePath(QStringLiteral("Korvane.ini"));
}

} // namespace

QString SettingsFilePath()
{
    // QSettings tells the folder it keeps a user's ini files in only through an object, which
    // reads its files as it is made: one for an organisation that has none.
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, QStringLiteral(".korvane-settings-folder"),
                          QStringLiteral("Korvane"));
    const QString folder = QFileInfo(QFileInfo(probe.fileName()).path()).path();
    return folder + QStringLiteral("/Korvane/Korvane.ini");
}

std::unique_ptr<QSettings> AppSettings()
{
    const QString path = SettingsFilePath();
    // The file alone, by its name: no other file is read beside it.
    return std::make_unique<QSettings>(PathProblem(path).empty() ? path : StandInPath(), QSettings::IniFormat);
}

std::string CheckSettingsFile()
{
    const QString path = SettingsFilePath();
    const std::string problem = PathProblem(path);
    if (problem.empty())
        return {};
    QFile::remove(StandInPath());
    return "The settings file " + QDir::toNativeSeparators(path).toStdString() + " " + problem
           + ": Korvane starts with its defaults, and what is set now holds only until it ends";
}
