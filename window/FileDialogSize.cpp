// SPDX-License-Identifier: MIT
#include "window/FileDialogSize.h"

#include <QFileDialog>

// Sets detail view and the starting size; call it before exec().
void SizeToShowColumns(QFileDialog &dialog)
{
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(kFileDialogWidth, kFileDialogHeight);
}
