// SPDX-License-Identifier: MIT
#pragma once
// The window's file dialogs open large enough to show the folder view's columns (name, size,
// type, date) side by side. A native dialog, where the platform has one (Windows; a Linux
// desktop's own), keeps the size the platform gives it; Qt's own dialog opens at this size.
class QFileDialog;

constexpr int kFileDialogWidth = 900, kFileDialogHeight = 500;

void SizeToShowColumns(QFileDialog &dialog);
