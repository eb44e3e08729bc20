// SPDX-License-Identifier: MIT
// How a read job goes about its sectors, set in the Tools menu and kept between runs. At their
// defaults a read job reads each sector of its range once.
#include "window/Main.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"
#include "window/StoredOptions.h"
#include "window/OkCancel.h"
#include "transfer/JobStart.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>

namespace {

constexpr int kMaxRetries = TReadOptions::kMaxRetries, kMaxSkipAfter = TReadOptions::kMaxSkipAfter;

} // namespace

void TMainForm::BuildReadOptionsTools()
{
    ReadOptions1 = Tools->addAction(QStringLiteral("Rea&d Options..."));
    ReadOptions1->setObjectName(QStringLiteral("ReadOptions1"));
    const TStoredOptions stored = ReadStoredOptions(*AppSettings());
    readRetries_ = stored.ReadRetries;
    readSkipAfter_ = stored.ReadSkipAfter;
    Bind(ReadOptions1, &QAction::triggered, &TMainForm::ReadOptions1Click);
}

namespace {

// The suffix's noun agrees with the count shown, as the user changes it.
void SuffixAgrees(QSpinBox *box, const QString &one, const QString &many)
{
    const auto agree = [=](int value) { box->setSuffix(value == 1 ? one : many); };
    agree(box->value());
    QObject::connect(box, &QSpinBox::valueChanged, box, agree);
}

} // namespace

void TMainForm::ReadOptions1Click()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ReadOptionsDialog"));
    dialog.setWindowTitle(QStringLiteral("Read Options"));
    auto *retries = new QSpinBox(&dialog);
    retries->setObjectName(QStringLiteral("RetryCount"));
    retries->setRange(0, kMaxRetries);
    retries->setValue(readRetries_);
    SuffixAgrees(retries, QStringLiteral(" time"), QStringLiteral(" times"));
    auto *skip = new QSpinBox(&dialog);
    skip->setObjectName(QStringLiteral("SkipAfter"));
    skip->setRange(0, kMaxSkipAfter);
    skip->setSpecialValueText(QStringLiteral("off"));
    skip->setValue(readSkipAfter_);
    SuffixAgrees(skip, QStringLiteral(" bad sector in a row"), QStringLiteral(" bad sectors in a row"));
    QDialogButtonBox *buttons = OkCancel(dialog);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("&Retry bad sectors"), retries);
    form->addRow(QStringLiteral("&Skip ahead after"), skip);
    // What the phases do, in the words of the log's phase lines.
    auto *phases = new QLabel(QStringLiteral("Skipping reads in phases: the rest of a track is left after the bad "
                                             "sectors, then each left stretch is trimmed from its far edge back, "
                                             "what lies between is scraped once, and the retries follow."),
                              &dialog);
    phases->setObjectName(QStringLiteral("SkipPhases"));
    phases->setWordWrap(true);
    form->addRow(phases);
    // A read job takes these as it starts (its plan holds them); the running one never reads them again.
    if (engine_->JobRunning()) {
        auto *when = new QLabel(QStringLiteral("A job is running: a change applies from the next read job on; the "
                                               "running job keeps the options it started with."),
                                &dialog);
        when->setObjectName(QStringLiteral("AppliesWhen"));
        when->setWordWrap(true);
        form->addRow(when);
    }
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    readRetries_ = retries->value();
    readSkipAfter_ = skip->value();
    const auto settings = AppSettings();
    settings->setValue(SettingsKeys::kReadRetries, readRetries_);
    settings->setValue(SettingsKeys::kReadSkipAfter, readSkipAfter_);
}
