// SPDX-License-Identifier: MIT
#pragma once
// The program's one error path: every handler of a button, list, menu, window creation and
// serial event runs through RunHandler, so an error that escapes it abandons the rest of that
// handler, is shown in the error box, and the program goes on.

#include "link/LinkMessages.h"

#include <QString>
#include <functional>

// A modal box captioned with the title (the application's when empty), the error icon and one
// OK button.
void ShowErrorBox(const QString &message, const QString &title = {});

enum class TErrorReport {
    Now,          // buttons, lists, menus, window creation: the box opens inside the handler
    AfterHandler, // serial events: the box opens once the handler has returned, from the event loop
};

void RunHandler(const std::function<void()> &handler, TErrorReport report = TErrorReport::Now);
