#include "window/AppSettings.h"

std::unique_ptr<QSettings> AppSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Korvane"),
                                       QStringLiteral("Korvane"));
}
