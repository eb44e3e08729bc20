// SPDX-License-Identifier: MIT
// Tools > Show Times: each line of the log headed by the local time to the millisecond, from
// the moment it is checked (off by default, kept between runs).
#include "window/Main.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"
#include "window/StoredOptions.h"

#include <QAction>
#include <QMenu>

void TMainForm::BuildShowTimesTools()
{
    ShowTimes1 = Tools->addAction(QStringLiteral("S&how Times"));
    ShowTimes1->setObjectName(QStringLiteral("ShowTimes1"));
    ShowTimes1->setCheckable(true);
    ShowTimes1->setChecked(ReadStoredOptions(*AppSettings()).ShowTimes);
    engine_->SetShowTimes(ShowTimes1->isChecked());
    Bind(ShowTimes1, &QAction::triggered, &TMainForm::ShowTimes1Click);
}

void TMainForm::ShowTimes1Click()
{
    engine_->SetShowTimes(ShowTimes1->isChecked());
    AppSettings()->setValue(SettingsKeys::kShowTimes, ShowTimes1->isChecked());
}
