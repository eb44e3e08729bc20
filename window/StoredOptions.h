// SPDX-License-Identifier: MIT
#pragma once
// The choices the window keeps in the settings file besides the saved commands, read as the
// window starts. A value the file holds that is no such choice (a typo, a number out of range)
// gives the default, never some other choice.

#include <QString>
#include <optional>

class QSettings;

struct TStoredOptions {
    std::optional<QString> Marker; // the error marker; none kept: the engine's own
    int ReadRetries = 0, ReadSkipAfter = 0;
    bool WriteVerify = false, WriteSkipSame = false;
    bool ReopenLostPort = true;
    bool ShowTimes = false;
};

TStoredOptions ReadStoredOptions(const QSettings &settings);
// The whole number the key holds when it is from lowest to highest; otherwise the default.
int StoredNumber(const QSettings &settings, const QString &key, int lowest, int highest, int otherwise);
