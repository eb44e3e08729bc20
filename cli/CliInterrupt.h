// SPDX-License-Identifier: MIT
#pragma once
// Ctrl+C at the console: SIGINT on Linux, the console's control event on Windows.

#include <functional>

// From now on each Ctrl+C runs handler on the thread of QCoreApplication's event loop, instead
// of ending the program. Set once, after QCoreApplication is made.
void OnInterrupt(std::function<void()> handler);
