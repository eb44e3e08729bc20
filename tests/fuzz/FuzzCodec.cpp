// The hex codec on arbitrary text. Input: two bytes of byte count (little-endian, signed), one
// byte of field width, then the text every function reads.

#include "FuzzInput.h"

#include "transfer/HexCodec.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool AllUpperHex(std::string_view text)
{
    for (char c : text)
        if (!IsUpperHex(c))
            return false;
    return true;
}

// What a field's decimal text means, worked out the long way: spaces around, one sign, digits,
// and a value a 32-bit field holds.
std::optional<std::int32_t> DecimalValue(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void CheckHexToInt(std::string_view text)
{
    const std::int32_t value = HexToInt(text);
    // Only the last eight characters of the counted length matter.
    const std::string_view counted = text.substr(0, text.size() % 256);
    const std::string_view last8 = counted.substr(counted.size() > 8 ? counted.size() - 8 : 0);
    FUZZ_CHECK(HexToInt(last8) == value);
    if (!last8.empty() && AllUpperHex(last8))
        FUZZ_CHECK(HexText(value, static_cast<int>(last8.size())) == last8);

    // Eight digits read back as the same eight digits.
    std::string eight(8, '0');
    for (std::size_t i = 0; i < eight.size() && i < text.size(); ++i)
        eight[i] = "0123456789ABCDEF"[static_cast<unsigned char>(text[i]) & 0xF];
    FUZZ_CHECK(HexText(HexToInt(eight), 8) == eight);
}

void CheckHexToBytes(std::string_view text)
{
    const std::string bytes = HexToBytes(text);
    FUZZ_CHECK(bytes.size() == text.size() / 2);
    for (std::size_t k = 0; k < bytes.size(); ++k)
        FUZZ_CHECK(static_cast<std::int32_t>(static_cast<unsigned char>(bytes[k]))
                   == (HexToInt(text.substr(2 * k, 2)) & 0xFF));
}

void CheckDump(std::string_view reply, std::int32_t byteCount)
{
    const std::string hex = ExtractDumpHex(reply, byteCount);
    FUZZ_CHECK(static_cast<std::int64_t>(hex.size()) <= std::max<std::int64_t>(0, 2 * std::int64_t{byteCount}));
    FUZZ_CHECK(hex.find(' ') == std::string::npos);
    FUZZ_CHECK(hex.size() <= reply.size());

    const bool complete = IsCompleteDump(hex, byteCount);
    FUZZ_CHECK(complete == (byteCount >= 0 && hex.size() == 2 * static_cast<std::size_t>(byteCount) && AllUpperHex(hex)));
    if (complete) {
        // A complete dump stores bytes that print back as the same digits.
        const std::string bytes = HexToBytes(hex);
        FUZZ_CHECK(bytes.size() == static_cast<std::size_t>(byteCount));
        std::string again;
        for (char b : bytes)
            again += HexText(static_cast<unsigned char>(b), 2);
        FUZZ_CHECK(again == hex);
    }
    // The same judgement on the raw text itself.
    FUZZ_CHECK(IsCompleteDump(reply, byteCount)
               == (byteCount >= 0 && reply.size() == 2 * static_cast<std::size_t>(byteCount) && AllUpperHex(reply)));
}

void CheckHexText(std::string_view text, int width)
{
    std::uint32_t raw = 0;
    for (std::size_t i = 0; i < 4 && i < text.size(); ++i)
        raw = raw << 8 | static_cast<unsigned char>(text[i]);
    const auto value = static_cast<std::int32_t>(raw);
    const std::string hex = HexText(value, width);
    int digits = 1;
    while (digits < 8 && (raw >> (4 * digits)) != 0)
        ++digits;
    FUZZ_CHECK(hex.size() == static_cast<std::size_t>(std::max(width, digits)));
    FUZZ_CHECK(AllUpperHex(hex));
    FUZZ_CHECK(HexToInt(hex) == value);
}

void CheckStrToInt(std::string_view text)
{
    const std::optional<std::int32_t> expected = DecimalValue(text);
    try {
        const std::int32_t value = StrToInt(text);
        FUZZ_CHECK(expected && *expected == value);
        FUZZ_CHECK(StrToInt(std::to_string(value)) == value);
    } catch (const std::runtime_error &error) {
        FUZZ_CHECK(!expected);
        // what() is a C string: a NUL in the text ends the message there.
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        FUZZ_CHECK(std::string_view(error.what()) == message.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput in(data, size);
    const std::uint8_t low = in.Byte();
    const std::uint8_t high = in.Byte();
    // Signed 16 bits: negative and zero counts, and every real sector size, without asking
    // ExtractDumpHex to reserve gigabytes.
    const auto byteCount = static_cast<std::int32_t>(static_cast<std::int16_t>(low | high << 8));
    const int width = in.Byte() % 12;
    const std::string_view text = in.Rest();

    CheckHexToInt(text);
    CheckHexToBytes(text);
    CheckDump(text, byteCount);
    CheckHexText(text, width);
    CheckStrToInt(text);
    return 0;
}
