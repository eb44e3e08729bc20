#include "transfer/HexCodec.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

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

std::string ExtractDumpHex(std::string_view reply, std::int32_t byteCount)
{
    const std::int64_t wanted = 2 * static_cast<std::int64_t>(byteCount);
    std::string digits;
    if (wanted <= 0)
        return digits;

    std::size_t pos = std::string_view::npos;
    for (int seen = 0; seen < 3; ++seen) {
        pos = reply.find('\r', pos == std::string_view::npos ? 0 : pos + 1);
        if (pos == std::string_view::npos)
            return digits;
    }

    // Filled through a pointer into room made up front: the dump is a sector's worth of text.
    // Each line's digits run from the window after its carriage return to the next one; a
    // space is written and then written over.
    const std::size_t room = static_cast<std::size_t>(std::min<std::int64_t>(wanted, static_cast<std::int64_t>(reply.size() - pos)));
    digits.resize(room);
    char *out = digits.data();
    char *const full = out + room;
    const char *next = reply.data() + pos;
    const char *const end = reply.data() + reply.size();
    while (next < end && out != full) {
        if (*next == '\r') {
            next += std::min<std::ptrdiff_t>(8, end - next); // inside the window nothing is examined, a carriage return included
            continue;
        }
        const void *cr = std::memchr(next, '\r', std::size_t(end - next));
        const char *const lineEnd = cr ? static_cast<const char *>(cr) : end;
        for (; next != lineEnd && out != full; ++next) {
            *out = *next;
            out += *next != ' ';
        }
    }
    digits.resize(static_cast<std::size_t>(out - digits.data()));
    return digits;
}

bool IsCompleteDump(std::string_view hex, std::int32_t byteCount)
{
    if (byteCount < 0 || hex.size() != 2 * static_cast<std::size_t>(byteCount))
        return false;
    std::int8_t any = 0; // the sign bit of a non-digit's entry survives the OR
    for (const char c : hex)
        any |= kDigits.value[static_cast<unsigned char>(c)];
    return any >= 0;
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
