// How read and write jobs go about their sectors, set in the Tools menu and kept between runs.
// At their defaults a read job reads each sector of its range once, and a write writes each
// sector without reading it.
#include "window/Main.h"

#include "window/AppSettings.h"
#include "transfer/JobStart.h"

#include <QAction>
#include <QCheckBox>
#include <algorithm>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kRetriesKey = QStringLiteral("ReadRetries");
const QString kSkipKey = QStringLiteral("ReadSkipAfter");
const QString kVerifyKey = QStringLiteral("WriteVerify");
const QString kSameKey = QStringLiteral("WriteSkipSame");
constexpr int kMaxRetries = TReadOptions::kMaxRetries, kMaxSkipAfter = TReadOptions::kMaxSkipAfter;

QDialogButtonBox *OkCancel(QDialog &dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace

void TMainForm::BuildReadOptionsTools()
{
    ReadOptions1 = Tools->addAction(QStringLiteral("&Read Options..."));
    ReadOptions1->setObjectName(QStringLiteral("ReadOptions1"));
    const auto settings = AppSettings();
    readRetries_ = std::clamp(settings->value(kRetriesKey, 0).toInt(), 0, kMaxRetries);
    readSkipAfter_ = std::clamp(settings->value(kSkipKey, 0).toInt(), 0, kMaxSkipAfter);
    Bind(ReadOptions1, &QAction::triggered, &TMainForm::ReadOptions1Click);
    WriteOptions1 = Tools->addAction(QStringLiteral("&Write Options..."));
    WriteOptions1->setObjectName(QStringLiteral("WriteOptions1"));
    writeVerify_ = settings->value(kVerifyKey, false).toBool();
    writeSkipSame_ = settings->value(kSameKey, false).toBool();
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
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    writeVerify_ = verify->isChecked();
    writeSkipSame_ = same->isChecked();
    const auto settings = AppSettings();
    settings->setValue(kVerifyKey, writeVerify_);
    settings->setValue(kSameKey, writeSkipSame_);
}

void TMainForm::ReadOptions1Click()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ReadOptionsDialog"));
    dialog.setWindowTitle(QStringLiteral("Read Options"));
    auto *retries = new QSpinBox(&dialog);
    retries->setObjectName(QStringLiteral("RetryCount"));
    retries->setRange(0, kMaxRetries);
    retries->setValue(readRetries_);
    retries->setSuffix(QStringLiteral(" times"));
    auto *skip = new QSpinBox(&dialog);
    skip->setObjectName(QStringLiteral("SkipAfter"));
    skip->setRange(0, kMaxSkipAfter);
    skip->setSpecialValueText(QStringLiteral("off"));
    skip->setValue(readSkipAfter_);
    skip->setSuffix(QStringLiteral(" bad sectors in a row"));
    QDialogButtonBox *buttons = OkCancel(dialog);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Retry bad sectors"), retries);
    form->addRow(QStringLiteral("Skip ahead after"), skip);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    readRetries_ = retries->value();
    readSkipAfter_ = skip->value();
    const auto settings = AppSettings();
    settings->setValue(kRetriesKey, readRetries_);
    settings->setValue(kSkipKey, readSkipAfter_);
}
