// SPDX-License-Identifier: MIT
#pragma once
// Text from outside (a path, a drive's line, an argument) as a message shows it.

#include <string>
#include <string_view>

// Control characters spelled out (\0, \r, \x1B, \x7F), so that none can cut a message short or
// drive the terminal that prints it; line breaks, tabs and every other byte as they are, a path
// that is not UTF-8 included: as the system spells it.
std::string VisibleText(std::string_view text);
