// SPDX-License-Identifier: MIT
#pragma once
// The OK and Cancel buttons of the Tools menu's option dialogs, wired to accept and reject.
#include <QDialog>
#include <QDialogButtonBox>

QDialogButtonBox *OkCancel(QDialog &dialog);
