// SPDX-License-Identifier: MIT
#pragma once
// Tools > Read Options driven as a user would.

class TMainForm;

// Sets the count of that object name in the dialog and reads back what it showed first.
int SetReadOption(TMainForm &window, const char *option, int value);
