// SPDX-License-Identifier: MIT
#include "StatusLine.h"

namespace simdrive {
namespace {

// A stream of its own: the chunk sizes of a seeded run stay what they were without status lines.
constexpr std::uint64_t kStream = 0x5354415455534C4Eull;

} // namespace

StatusLines::StatusLines(std::uint64_t seed, std::uint32_t percent) : m_rng(seed ^ kStream), m_percent(percent)
{
}

void StatusLines::afterEcho(std::string &out, std::string_view eol)
{
    if (m_percent == 0 || m_rng.below(100) >= m_percent)
        return;
    static constexpr char kHex[] = "0123456789ABCDEF";
    ++m_printed;
    out += "LED:000000CE FAddr:";
    for (int shift = 28; shift >= 0; shift -= 4)
        out.push_back(kHex[(m_printed >> shift) & 0xF]);
    if (m_printed % 2 == 0)
        out += " R>W";
    out += eol;
}

} // namespace simdrive
