// SPDX-License-Identifier: MIT
#include "ConsoleFlood.h"

#include <algorithm>

namespace simdrive {

// Fills the requested byte count with log-like lines computed from a running line number alone,
// building one line at a time and copying as much of it as the count still allows.
void appendConsoleText(std::string &out, std::uint64_t bytes, std::string_view eol)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.reserve(out.size() + std::size_t(bytes));
    std::string line;
    for (std::uint64_t n = 0; bytes > 0; ++n) {
        // "LOG 0000002A: " and sixteen two-digit values, like a listing of a table.
        line.assign("LOG ");
        for (int shift = 28; shift >= 0; shift -= 4)
            line.push_back(kHex[(n >> shift) & 0xF]);
        line.push_back(':');
        for (int i = 0; i < 16; ++i) {
            const std::uint64_t v = (n * 31 + std::uint64_t(i) * 7) & 0xFF;
            line.push_back(' ');
            line.push_back(kHex[v >> 4]);
            line.push_back(kHex[v & 0xF]);
        }
        line.append(eol);
        // The cut may fall anywhere, even inside eol: 100 bytes with CR LF are one line of 63 and
        // 37 bytes of the next.
        const std::size_t take = std::size_t(std::min<std::uint64_t>(bytes, line.size()));
        out.append(line, 0, take);
        bytes -= take;
    }
}

} // namespace simdrive
