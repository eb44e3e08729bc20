// SPDX-License-Identifier: MIT
#pragma once
// KORVANE_FUZZ_TRACE=1 has a target print what an input does, step by step: for reading a crash
// input. Bytes are shown in double quotes, any that are not printable as \xHH.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

inline bool FuzzTracing()
{
    static const bool on = std::getenv("KORVANE_FUZZ_TRACE") != nullptr;
    return on;
}

inline std::string TraceText(std::string_view text)
{
    std::string quoted = "\"";
    for (const unsigned char c : text) {
        if (c >= 32 && c < 127) {
            quoted += static_cast<char>(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            quoted += escape;
        }
    }
    return quoted + "\"";
}
