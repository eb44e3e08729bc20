// SPDX-License-Identifier: MIT
// Diagnostics on stderr: plain messages and --trace logging of items/answers.
#pragma once

#include <string>
#include <string_view>

namespace simdrive {

// Control bytes as \r, \n, \xNN so a trace line stays one line.
std::string escaped(std::string_view bytes);

void logLine(std::string_view message);

} // namespace simdrive
