// SPDX-License-Identifier: MIT
#pragma once
// A tool window closes as a dialog does: Escape, Ctrl+W (and the system's own Close key) and a
// Close button, whichever widget in it has the focus.

class QPushButton;
class QWidget;

// Binds the keys to the window's close().
void AddCloseKeys(QWidget &window);
// A "Close" button that closes the window, keys bound too; the caller lays it out.
QPushButton *MakeCloseButton(QWidget &window);
