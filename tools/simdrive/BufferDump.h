// SPDX-License-Identifier: MIT
// The answer lines of the buffer display command: a title, a column header
// and 32 lines of 16 bytes. Each line carries its own line end so that a
// fault can change the layout freely (drop lines, glue the prompt on).
#pragma once

#include "Faults.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace simdrive {

struct DumpRequest {
    std::string_view title;      // text after the 'B'
    const std::uint8_t *data;    // 512 bytes
    std::string_view eol;        // "\r\n" or "\r"
    std::uint64_t number;        // 1-based count of displays served
};

std::string renderDump(const DumpRequest &request, const FaultPlan &faults);

} // namespace simdrive
