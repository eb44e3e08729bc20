// SPDX-License-Identifier: MIT
// Tools > Error Marker: the text a line of the drive's answer begins with when the drive refuses
// a job's command. Set at once, also for a running job, and kept between runs.
#include "window/Main.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"
#include "transfer/DriveAnswer.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QPushButton>
#include <QSettings>
#include <stdexcept>

namespace {

const QString kTitle = QStringLiteral("Error Marker");

} // namespace

void TMainForm::ErrorMarker1Click()
{
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ErrorMarkerDialog"));
    dialog.setWindowTitle(kTitle);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(QStringLiteral("A line of the drive's answer to a job's command that begins with this text (any case)\n"
                                       "is the drive refusing it. Leave it empty to turn the check off."));
    dialog.setTextValue(QString::fromStdString(engine_->Marker()));
    dialog.setOkButtonText(QStringLiteral("OK")); // lays the dialog out, so that its buttons are there
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
        QPushButton *reset = buttons->addButton(QStringLiteral("&Default"), QDialogButtonBox::ResetRole);
        reset->setObjectName(QStringLiteral("DefaultMarker"));
        reset->setToolTip(QStringLiteral("Back to \"%1\"").arg(QString::fromLatin1(TDriveAnswer::kDefaultMarker)));
        connect(reset, &QPushButton::clicked, &dialog,
                [&dialog] { dialog.setTextValue(QString::fromLatin1(TDriveAnswer::kDefaultMarker)); });
    }
    QString marker;
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        marker = dialog.textValue();
        if (marker.isEmpty() || !marker.trimmed().isEmpty())
            break;
        // Kept trimmed, spaces alone would turn the check off without the user saying so.
        ShowMessage("A marker of spaces alone is not kept. An empty field turns the check off; Default gives back \""
                        + std::string(TDriveAnswer::kDefaultMarker) + "\"",
                    kTitle);
    }
    engine_->SetMarker(marker.trimmed().toStdString());
    const auto settings = AppSettings();
    settings->setValue(SettingsKeys::kErrorMarker, QString::fromStdString(engine_->Marker()));
    settings->sync();
    if (settings->status() != QSettings::NoError)
        ShowErrorBox(QStringLiteral("The error marker holds until Korvane ends; it could not be kept in ")
                         + QDir::toNativeSeparators(settings->fileName()),
                     kTitle);
}
