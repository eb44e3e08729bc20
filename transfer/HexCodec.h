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

// The digit characters of one sector's dump in the drive's reply: from the third carriage
// return on, the 7 characters after each carriage return are passed over, spaces are passed
// over, everything else is collected, until 2 * byteCount characters are held.
std::string ExtractDumpHex(std::string_view reply, std::int32_t byteCount);

// True when text is exactly 2 * byteCount upper-case hexadecimal digits: a complete dump.
bool IsCompleteDump(std::string_view hex, std::int32_t byteCount);

// Upper-case hexadecimal, zero-padded to at least width digits; a negative value is written
// as its 32-bit two's complement (-1 is FFFFFFFF).
std::string HexText(std::int32_t value, int width);

// Decimal integer conversion of a field's text (surrounding spaces allowed). Raises
// std::runtime_error "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
