// How a read job treats bad sectors, set in the Tools menu and kept between runs. At their
// defaults a read job reads each sector of its range once.
#include "app/Main.h"

#include "app/AppSettings.h"

#include <QAction>
#include <algorithm>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMenu>
#include <QSpinBox>

namespace {

// The counts are stored under these keys. Renaming one makes a kept value look absent, and the
// count falls back to 0.
const QString kRetriesKey = QStringLiteral("ReadRetries");
const QString kSkipKey = QStringLiteral("ReadSkipAfter");
// Both the clamp on loading and the spin box ranges use these limits, so a stored count can always
// be shown in the dialog.
constexpr int kMaxRetries = 99, kMaxSkipAfter = 999;

} // namespace

// Adds to the Tools menu, so BuildTools must have run first: Tools is null until then.
void TMainForm::BuildReadOptionsTools()
{
    ReadOptions1 = Tools->addAction(QStringLiteral("&Read Options..."));
    ReadOptions1->setObjectName(QStringLiteral("ReadOptions1"));
    const auto settings = AppSettings();
    // The settings file can be edited by hand, so the value is forced into range: 500 becomes 99,
    // -3 becomes 0, and text that is no number reads as 0.
    readRetries_ = std::clamp(settings->value(kRetriesKey, 0).toInt(), 0, kMaxRetries);
    readSkipAfter_ = std::clamp(settings->value(kSkipKey, 0).toInt(), 0, kMaxSkipAfter);
    Bind(ReadOptions1, &QAction::triggered, &TMainForm::ReadOptions1Click);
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
    // Qt shows this text in place of the number and suffix at the minimum, so 0 reads as "off".
    skip->setSpecialValueText(QStringLiteral("off"));
    skip->setValue(readSkipAfter_);
    skip->setSuffix(QStringLiteral(" bad sectors in a row"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Retry bad sectors"), retries);
    form->addRow(QStringLiteral("Skip ahead after"), skip);
    form->addRow(buttons);
    // Cancel leaves both the members and the stored settings as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    readRetries_ = retries->value();
    readSkipAfter_ = skip->value();
    const auto settings = AppSettings();
    settings->setValue(kRetriesKey, readRetries_);
    settings->setValue(kSkipKey, readSkipAfter_);
}
