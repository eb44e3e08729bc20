#include "transfer/HexCodec.h"

#include <algorithm>
#include <charconv>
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

} // namespace

std::int32_t HexToInt(std::string_view text)
{
    const std::size_t length = text.size() % 256; // the length is held in 8 bits
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < length; ++i)
        value = value * 16 + DigitValue(static_cast<unsigned char>(text[i]));
    return static_cast<std::int32_t>(value);
}

std::string HexToBytes(std::string_view text)
{
    std::string bytes(text.size() / 2, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<char>(HexToInt(text.substr(2 * k, 2)));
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

    digits.reserve(static_cast<std::size_t>(std::min<std::int64_t>(wanted, static_cast<std::int64_t>(reply.size()))));
    int skip = 0;
    for (std::size_t i = pos; i < reply.size() && static_cast<std::int64_t>(digits.size()) < wanted; ++i) {
        const char c = reply[i];
        if (skip > 0) {
            --skip; // inside the window nothing is examined, a carriage return included
        } else if (c == '\r') {
            skip = 7;
        } else if (c != ' ') {
            digits += c;
        }
    }
    return digits;
}

bool IsCompleteDump(std::string_view hex, std::int32_t byteCount)
{
    if (byteCount < 0 || hex.size() != 2 * static_cast<std::size_t>(byteCount))
        return false;
    for (unsigned char c : hex)
        if (!IsUpperHexDigit(c))
            return false;
    return true;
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
