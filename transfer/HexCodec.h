// SPDX-License-Identifier: MIT
#pragma once
// Hexadecimal text <-> numbers and bytes, as the drive console and the address fields use it.
// Byte strings are std::string: counted, any byte value (0 included).

#include <cstdint>
#include <string>
#include <string_view>

// Reads text as a hexadecimal number. Only 0-9 and upper-case A-F are digits; any other
// character reads as a 0 digit but keeps its place. The length is taken modulo 256 and the
// sum wraps at 32 bits, so only the last eight characters count. Never fails.
std::int32_t HexToInt(std::string_view text);

// One byte per pair of characters, each pair read with HexToInt; an odd last character is dropped.
std::string HexToBytes(std::string_view text);

// One sector's bytes from the drive's answer to a buffer display, its echo aside. The layout is
// checked, not assumed: the title line and the column header, then one data row per 16 bytes,
// each a 7-character prefix (counted from the character after the carriage return before it: a
// line feed and an offset column, say) and 16 pairs of upper-case hexadecimal digits, spaces
// between the pairs (never inside one). Where the drive prints an offset column (the first row's prefix reads 0), each
// row's offset counts on by 16. After the last wanted digit nothing is examined; after an earlier
// row's 16 pairs only spaces may follow, or a column of characters two spaces on. Returns what
// is wrong in a few words ("a line more before the data"), empty when bytes holds the sector.
std::string ReadDump(std::string_view answer, std::int32_t byteCount, std::string &bytes);

// Upper-case hexadecimal, zero-padded to at least width digits; a negative value is written
// as its 32-bit two's complement (-1 is FFFFFFFF).
std::string HexText(std::int32_t value, int width);

// Decimal integer conversion of a field's text (surrounding spaces allowed). Raises
// std::runtime_error "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
