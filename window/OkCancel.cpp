// SPDX-License-Identifier: MIT
#include "window/OkCancel.h"

// Builds an OK and Cancel row owned by the dialog, which deletes it; the caller still adds it to a
// layout.
QDialogButtonBox *OkCancel(QDialog &dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}
