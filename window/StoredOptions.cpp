// SPDX-License-Identifier: MIT
#include "window/StoredOptions.h"

#include "window/SettingsKeys.h"
#include "transfer/JobStart.h"

#include <QSettings>

namespace {

// As QSettings writes a bool: "true" or "false".
bool Switch(const QSettings &settings, const QString &key, bool otherwise)
{
    // A missing key gives an empty text, which matches neither word and so ends in the default.
    const QString text = settings.value(key).toString();
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    return otherwise;
}

} // namespace

int StoredNumber(const QSettings &settings, const QString &key, int lowest, int highest, int otherwise)
{
    // As QSettings writes a number: decimal digits alone. Nine of them still fit an int.
    const QString text = settings.value(key).toString();
    // The length counts leading zeros too: 000000007 reads as 7, while the same number with one
    // more zero gives the default.
    if (text.isEmpty() || text.size() > 9)
        return otherwise;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return otherwise;
    const int number = text.toInt();
    // A number out of range is not clamped: with 2 to 12 and a default of 0, 13 gives 0, not 12.
    return number >= lowest && number <= highest ? number : otherwise;
}

TStoredOptions ReadStoredOptions(const QSettings &settings)
{
    TStoredOptions options;
    // Set only when the key exists, so a stored empty marker stays distinct from none kept.
    if (settings.contains(SettingsKeys::kErrorMarker))
        options.Marker = settings.value(SettingsKeys::kErrorMarker).toString();
    // From here on each field is overwritten, so the defaults passed here take effect, not the
    // initialisers in TStoredOptions; change both together.
    options.ReadRetries = StoredNumber(settings, SettingsKeys::kReadRetries, 0, TReadOptions::kMaxRetries, 0);
    options.ReadSkipAfter = StoredNumber(settings, SettingsKeys::kReadSkipAfter, 0, TReadOptions::kMaxSkipAfter, 0);
    options.WriteVerify = Switch(settings, SettingsKeys::kWriteVerify, false);
    options.WriteSkipSame = Switch(settings, SettingsKeys::kWriteSkipSame, false);
    options.ReopenLostPort = Switch(settings, SettingsKeys::kReopenLostPort, true);
    options.ShowTimes = Switch(settings, SettingsKeys::kShowTimes, false);
    return options;
}
