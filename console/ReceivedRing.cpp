// SPDX-License-Identifier: MIT
#include "console/ReceivedRing.h"

#include <algorithm>

// Stores a byte stream in a fixed string. The running total numbers the bytes, and its remainder
// by kKept gives their slot, so Add and Since share no other position.
void TReceivedRing::Add(std::string_view chunk)
{
    for (std::string_view rest = chunk.size() > kKept ? chunk.substr(chunk.size() - kKept) : chunk; !rest.empty();) {
        // With total_ at 65530, a 10-byte chunk puts 6 bytes at 65530 and 4 at 0.
        const std::size_t at = static_cast<std::size_t>((total_ + chunk.size() - rest.size()) % kKept);
        const std::size_t n = std::min(rest.size(), kKept - at);
        bytes_.replace(at, n, rest.data(), n);
        rest.remove_prefix(n);
    }
    total_ += chunk.size();
}

TReceivedBytes TReceivedRing::Since(std::uint64_t since) const
{
    TReceivedBytes out;
    out.End = total_;
    out.First = std::max({since, total_ > kKept ? total_ - kKept : 0});
    // A since past the end gives an empty range.
    out.First = std::min(out.First, out.End);
    for (std::uint64_t at = out.First; at < out.End;) {
        const std::size_t from = static_cast<std::size_t>(at % kKept);
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.End - at, kKept - from));
        out.Bytes.append(bytes_, from, n);
        at += n;
    }
    return out;
}
