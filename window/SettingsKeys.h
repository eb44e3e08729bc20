// SPDX-License-Identifier: MIT
#pragma once
// The keys of the window's settings file (AppSettings), all in one place: a key is read and
// written from different functions, and a key spelled otherwise loses what the user chose.

#include <QString>

namespace SettingsKeys {
// The error marker outlives the run: a drive that words its refusals otherwise is set up once.
inline const QString kErrorMarker = QStringLiteral("ErrorMarker");
inline const QString kReadRetries = QStringLiteral("ReadRetries");
inline const QString kReadSkipAfter = QStringLiteral("ReadSkipAfter");
inline const QString kWriteVerify = QStringLiteral("WriteVerify");
inline const QString kWriteSkipSame = QStringLiteral("WriteSkipSame");
inline const QString kReopenLostPort = QStringLiteral("ReopenLostPort");
inline const QString kShowTimes = QStringLiteral("ShowTimes");
// Where each tool window was last, by its own key below this group.
inline const QString kToolPlaces = QStringLiteral("ToolWindows");
// The saved commands: an array, each entry a command's name, line and function key.
inline const QString kCommands = QStringLiteral("Commands");
inline const QString kCommandName = QStringLiteral("Name");
inline const QString kCommandLine = QStringLiteral("Line");
inline const QString kCommandKey = QStringLiteral("Key");
} // namespace SettingsKeys
