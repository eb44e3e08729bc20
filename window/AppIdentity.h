// SPDX-License-Identifier: MIT
#pragma once
// The application's name as the window system and the message boxes see it.

// Names the application "Korvane" without setting a display name: on X11 and Wayland Qt
// appends a display name that is set to every window title that does not end with it, which
// would turn the grid viewer's "Form1" into "Form1 — Korvane".
void NameApplication();
