// SPDX-License-Identifier: MIT
// The unsolicited status line a drive prints now and then after echoing a
// line: which lines get one follows the seed, so a run can be repeated.
#pragma once

#include "Rng.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace simdrive {

class StatusLines {
public:
    StatusLines(std::uint64_t seed, std::uint32_t percent);

    // Decides for one echoed line; when it gets a status line, appends it with its line end.
    // Every second one ends in " R>W": a '>' that is no prompt.
    void afterEcho(std::string &out, std::string_view eol);

private:
    Rng m_rng;
    std::uint32_t m_percent;
    std::uint64_t m_printed = 0;
};

} // namespace simdrive
