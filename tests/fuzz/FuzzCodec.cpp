// SPDX-License-Identifier: MIT
// The hex codec on arbitrary text, and the buffer display's reading on displays written here.
// Input: two bytes of byte count (little-endian, signed), one byte of field width, then the text
// every function reads; the same text also chooses a display to write (CheckRenderedDump).

#include "DumpChange.h"
#include "DumpRender.h"
#include "FuzzInput.h"

#include "transfer/HexCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Any text: a reason, or exactly the bytes asked for.
void CheckReadDump(std::string_view answer, std::int32_t byteCount)
{
    std::string bytes;
    const std::string problem = ReadDump(answer, byteCount, bytes);
    const std::size_t asked = static_cast<std::size_t>(std::max(byteCount, 0));
    FUZZ_CHECK(bytes.empty() || bytes.size() == asked);
    if (problem.empty())
        FUZZ_CHECK(bytes.size() == asked);
}

// A display written here from known bytes reads back as those bytes; disturbed once, it reads
// back as the same bytes or says what is wrong, never as other bytes. Input: the look (2 bytes),
// the change (DumpChange.h), then the sector's bytes (a pattern where the input ends first).
void CheckRenderedDump(std::string_view text, std::uint16_t countBits)
{
    TFuzzInput in(text);
    const std::uint8_t a = in.Byte(), b = in.Byte();
    TDumpLook look;
    look.Crlf = !(a & 1);
    look.Offsets = !(a & 2);
    static constexpr TDumpLook::TChars kChars[] = {TDumpLook::TChars::None, TDumpLook::TChars::LastRow,
                                                   TDumpLook::TChars::EveryRow, TDumpLook::TChars::LastRow};
    look.Chars = kChars[(a >> 2) & 3];
    look.OffsetDigits = 3 + ((a >> 4) & 3);
    look.SpacesBefore = (a >> 6) & 3;
    look.RowTail = b & 3;
    static constexpr const char *kTitles[] = {"1,1", "0,0", "12,12", ""};
    look.Title = kTitles[(b >> 2) & 3];
    look.Level = "0123456789ABCDET"[b >> 4];
    look = Settled(look);
    // Without offsets the rows must end the display, so the count asks for all 32 of them.
    const std::int32_t byteCount = look.Offsets ? 1 + countBits % 512 : 512 - countBits % 16;

    TFuzzInput change(in.Take(kDumpChangeBytes));
    std::string sector(512, '\0');
    const std::string_view given = in.Take(sector.size());
    for (std::size_t i = 0; i < sector.size(); ++i)
        sector[i] = i < given.size() ? given[i] : static_cast<char>(i * 151 + a);
    const std::string wanted = sector.substr(0, static_cast<std::size_t>(byteCount));

    std::vector<std::string> lines = DumpLines(sector, look);
    std::string bytes;
    const std::string problem = ReadDump(DumpText(lines, look), byteCount, bytes);
    if (!problem.empty())
        std::fprintf(stderr, "a whole display read as: %s\n", problem.c_str());
    FUZZ_CHECK(problem.empty() && bytes == wanted);

    const std::string what = ChangeDump(lines, look, change);
    if (what.empty())
        return;
    const std::string changedProblem = ReadDump(DumpText(lines, look), byteCount, bytes);
    if (changedProblem.empty() && bytes != wanted)
        std::fprintf(stderr, "with %s the display read as other bytes\n", what.c_str());
    FUZZ_CHECK(!changedProblem.empty() || bytes == wanted);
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
    // ReadDump for gigabytes.
    const auto byteCount = static_cast<std::int32_t>(static_cast<std::int16_t>(low | high << 8));
    const int width = in.Byte() % 12;
    const std::string_view text = in.Rest();

    CheckHexToInt(text);
    CheckHexToBytes(text);
    CheckReadDump(text, byteCount);
    CheckRenderedDump(text, static_cast<std::uint16_t>(low | high << 8));
    CheckHexText(text, width);
    CheckStrToInt(text);
    return 0;
}
