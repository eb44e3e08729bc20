// SPDX-License-Identifier: MIT
// Console output in bulk: what a drive prints when it is left talking (a
// long listing, a log dump). Lets a test feed an idle console megabytes of
// ordinary lines. The same count always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace simdrive {

// Appends exactly `bytes` bytes of printable lines, each ended by eol; the
// last line is cut where the count runs out.
void appendConsoleText(std::string &out, std::uint64_t bytes, std::string_view eol);

} // namespace simdrive
