// SPDX-License-Identifier: MIT
#include "transfer/VisibleText.h"

// Escapes byte by byte; UTF-8 sequences pass unchanged, their bytes all being 0x80 or above.
std::string VisibleText(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A signed char would make those bytes negative, hence below 0x20, and wrongly escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            out += "\\0";
        else if (c == '\r')
            out += "\\r";
        else if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F)
            out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
        else
            out += c;
    }
    return out;
}
