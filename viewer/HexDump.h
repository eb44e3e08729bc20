// SPDX-License-Identifier: MIT
#pragma once
// Received bytes as a hex dump: each line the offset of its first byte, up to 16 bytes in hex,
// and the same bytes as characters (a dot for any that is not printable ASCII).

#include <QString>
#include <cstdint>
#include <string_view>

// One line for the bytes (at most 16) starting at offset.
QString HexDumpLine(std::uint64_t offset, std::string_view bytes);
