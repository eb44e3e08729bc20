// SPDX-License-Identifier: MIT
#pragma once
// Where the window keeps what outlives a run (the error marker, the Tools menu's choices).

#include <QSettings>
#include <QString>
#include <memory>
#include <string>

// The settings file: "Korvane/Korvane.ini" in the folder QSettings keeps a user's ini files in
// (QSettings::setPath moves it, as the tests do), a file of its own on every system.
QString SettingsFilePath();
// The settings file, to read and to write. Where something other than a regular file stands at
// its path (a folder, a FIFO, a device), nothing opens it: what is read is the defaults and what
// is written goes to a file of the run's own instead, so it holds until the program ends.
std::unique_ptr<QSettings> AppSettings();
// Looked at once as the window starts: empty for a regular file or none at all, else the log's
// line naming the path and what is wrong with it. The run's own file starts empty again then.
std::string CheckSettingsFile();
