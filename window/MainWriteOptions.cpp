// SPDX-License-Identifier: MIT
// How a write job goes about its sectors, set in the Tools menu and kept between runs. At their
// defaults a write writes each sector without reading it.
#include "window/Main.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"
#include "window/StoredOptions.h"
#include "window/OkCancel.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

void TMainForm::BuildWriteOptionsTools()
{
    WriteOptions1 = Tools->addAction(QStringLiteral("&Write Options..."));
    WriteOptions1->setObjectName(QStringLiteral("WriteOptions1"));
    const TStoredOptions stored = ReadStoredOptions(*AppSettings());
    writeVerify_ = stored.WriteVerify;
    writeSkipSame_ = stored.WriteSkipSame;
    Bind(WriteOptions1, &QAction::triggered, &TMainForm::WriteOptions1Click);
}

void TMainForm::WriteOptions1Click()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("WriteOptionsDialog"));
    dialog.setWindowTitle(QStringLiteral("Write Options"));
    auto *verify = new QCheckBox(QStringLiteral("&Verify after writing: read each sector back and compare it"), &dialog);
    verify->setObjectName(QStringLiteral("VerifyWrites"));
    verify->setChecked(writeVerify_);
    auto *same = new QCheckBox(QStringLiteral("&Skip sectors that already hold the source bytes"), &dialog);
    same->setObjectName(QStringLiteral("SkipSame"));
    same->setChecked(writeSkipSame_);
    QDialogButtonBox *buttons = OkCancel(dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(verify);
    layout->addWidget(same);
    // A write job takes these as it starts (its plan holds them); the running one never reads them again.
    if (engine_->JobRunning()) {
        auto *when = new QLabel(QStringLiteral("A job is running: a change applies from the next write job on; the "
                                               "running job keeps the options it started with."),
                                &dialog);
        when->setObjectName(QStringLiteral("AppliesWhen"));
        when->setWordWrap(true);
        layout->addWidget(when);
    }
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    writeVerify_ = verify->isChecked();
    writeSkipSame_ = same->isChecked();
    const auto settings = AppSettings();
    settings->setValue(SettingsKeys::kWriteVerify, writeVerify_);
    settings->setValue(SettingsKeys::kWriteSkipSame, writeSkipSame_);
}
