// SPDX-License-Identifier: MIT
// What the console's "help" command answers, and what --help lists after the
// options: the commands and levels, written down once.
#pragma once

#include <string>
#include <string_view>

namespace simdrive {

// The lines of the list, each ended by eol. They hold no '>', which would end
// the answer for a client reading up to the prompt.
std::string consoleHelp(std::string_view eol);

} // namespace simdrive
