// SPDX-License-Identifier: MIT
#include "Trace.h"

#include <unistd.h>

namespace simdrive {

// Builds diagnostic text: escaped() makes bytes printable, and logLine() adds the prefix and
// newline and writes straight to stderr.
std::string escaped(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char ch : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and index kHex out of range.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            // High half first: 0x1A comes out as \x1A.
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        } else
            out.push_back(ch);
    }
    return out;
}

void logLine(std::string_view message)
{
    // One write per line keeps lines whole when stderr is shared.
    std::string line = "korvane-simdrive: ";
    line += message;
    line += '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

} // namespace simdrive
