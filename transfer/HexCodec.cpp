// SPDX-License-Identifier: MIT
#include "transfer/HexCodec.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint32_t DigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

constexpr bool IsUpperHexDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Per byte value: its digit value, or -1 for anything that is not a digit. A read job decodes
// every sector through these, so no branch per character.
struct TDigitTable {
    std::int8_t value[256];
    constexpr TDigitTable() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = IsUpperHexDigit(static_cast<unsigned char>(c)) ? static_cast<std::int8_t>(DigitValue(c)) : -1;
    }
};
constexpr TDigitTable kDigits;

// A non-digit counts 0, as in HexToInt.
inline std::uint32_t Nibble(char c)
{
    const std::int8_t v = kDigits.value[static_cast<unsigned char>(c)];
    return v < 0 ? 0 : static_cast<std::uint32_t>(v);
}

} // namespace

std::int32_t HexToInt(std::string_view text)
{
    const std::size_t length = text.size() % 256; // the length is held in 8 bits
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < length; ++i)
        value = value * 16 + Nibble(text[i]);
    return static_cast<std::int32_t>(value);
}

std::string HexToBytes(std::string_view text)
{
    std::string bytes(text.size() / 2, '\0');
    const char *pair = text.data();
    for (char &byte : bytes) {
        byte = static_cast<char>(Nibble(pair[0]) * 16 + Nibble(pair[1])); // HexToInt of the pair
        pair += 2;
    }
    return bytes;
}

namespace {

constexpr std::size_t kRowPrefix = 7;      // characters before a row's digits, its line feed included
constexpr std::size_t kRowBytes = 16;
constexpr std::size_t kLinesBeforeData = 2; // the title and the column header

bool IsDigit(char c)
{
    return kDigits.value[static_cast<unsigned char>(c)] >= 0;
}

// The offset a row's prefix reads: its hexadecimal digits, a line feed and spaces before them, a
// colon and spaces after them; -1 when it reads none.
std::int64_t PrefixOffset(std::string_view prefix)
{
    std::size_t at = prefix.find_first_not_of("\n ");
    std::int64_t offset = 0;
    std::size_t digits = 0;
    for (; at < prefix.size() && IsDigit(prefix[at]) && digits < 15; ++at, ++digits)
        offset = offset * 16 + Nibble(prefix[at]);
    if (digits == 0 || prefix.find_first_not_of(": ", at) != std::string_view::npos)
        return -1;
    return offset;
}

std::string RowProblem(std::size_t row, const char *what)
{
    return "row " + std::to_string(row + 1) + " " + what;
}

// The digits of one row after its prefix: wanted of them into out. last: what follows them is
// not examined.
std::string ReadRow(std::string_view digits, std::size_t row, std::size_t wanted, bool last, char *out)
{
    // Spaces stand between pairs, never inside one: a pair split by a space would take its
    // second digit from whatever follows, a column of characters included.
    std::size_t got = 0, at = 0;
    while (got < wanted) {
        while (at < digits.size() && digits[at] == ' ')
            ++at;
        if (at == digits.size())
            return RowProblem(row, wanted == 2 * kRowBytes ? "has fewer than 16 bytes" : "is short");
        if (!IsDigit(digits[at]))
            return RowProblem(row, "holds a character that is no digit");
        if (at + 1 == digits.size() || digits[at + 1] == ' ')
            return RowProblem(row, "has a byte split by a space");
        if (!IsDigit(digits[at + 1]))
            return RowProblem(row, "holds a character that is no digit");
        out[got++] = digits[at++];
        out[got++] = digits[at++];
    }
    if (last)
        return {};
    const std::string_view rest = digits.substr(at);
    const std::size_t text = rest.find_first_not_of(' ');
    if (text == std::string_view::npos || text >= 2) // nothing more, or a column of characters
        return {};
    return RowProblem(row, IsDigit(rest[text]) ? "has more than 16 bytes" : "has text right after its bytes");
}

std::string LinesText(std::size_t n, const char *which)
{
    return (n == 1 ? std::string("a line ") : std::to_string(n) + " lines ") + which + " before the data";
}

} // namespace

std::string ReadDump(std::string_view answer, std::int32_t byteCount, std::string &bytes)
{
    bytes.clear();
    if (byteCount <= 0)
        return {};
    // Lines end at a carriage return; the last piece is the prompt's own line, never a row.
    std::vector<std::string_view> lines;
    lines.reserve(40);
    for (std::size_t from = 0;;) {
        const std::size_t cr = answer.find('\r', from);
        if (cr == std::string_view::npos)
            break;
        lines.push_back(answer.substr(from, cr - from));
        from = cr + 1;
    }
    const std::size_t rows = (static_cast<std::size_t>(byteCount) + kRowBytes - 1) / kRowBytes;

    std::size_t first = kLinesBeforeData;
    bool offsets = false;
    for (std::size_t i = 0; i < lines.size() && !offsets; ++i)
        if (PrefixOffset(lines[i].substr(0, kRowPrefix)) == 0) {
            first = i;
            offsets = true;
        }
    if (first > kLinesBeforeData)
        return LinesText(first - kLinesBeforeData, "more");
    if (first < kLinesBeforeData)
        return LinesText(kLinesBeforeData - first, "less");
    if (lines.size() < first + rows)
        return lines.size() <= first ? "no data row" : "the dump ends after " + std::to_string(lines.size() - first) + " rows";
    // Without offsets nothing tells a row from a line more: the rows must end the dump.
    if (!offsets && lines.size() > first + rows)
        return "a line more than the dump's rows";

    std::string digits(2 * static_cast<std::size_t>(byteCount), '0');
    for (std::size_t row = 0; row < rows; ++row) {
        const std::string_view line = lines[first + row];
        if (offsets && PrefixOffset(line.substr(0, kRowPrefix)) != static_cast<std::int64_t>(row * kRowBytes))
            return RowProblem(row, "has its offset out of order");
        const std::size_t wanted = std::min(2 * kRowBytes, digits.size() - row * 2 * kRowBytes);
        const std::string_view data = line.size() > kRowPrefix ? line.substr(kRowPrefix) : std::string_view();
        if (std::string problem = ReadRow(data, row, wanted, row + 1 == rows, digits.data() + row * 2 * kRowBytes);
            !problem.empty())
            return problem;
    }
    bytes = HexToBytes(digits);
    return {};
}

std::string HexText(std::int32_t value, int width)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    auto v = static_cast<std::uint32_t>(value);
    char buffer[8];
    int n = 0;
    do {
        buffer[n++] = kDigits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    std::string text(n < width ? width - n : 0, '0');
    while (n > 0)
        text += buffer[--n];
    return text;
}

std::int32_t StrToInt(std::string_view text)
{
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == ' ')
        digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ')
        digits.remove_suffix(1);
    if (digits.size() > 1 && digits[0] == '+' && digits[1] >= '0' && digits[1] <= '9')
        digits.remove_prefix(1);

    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
    return value;
}
