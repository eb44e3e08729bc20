#include "transfer/HexCodec.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

TEST(HexCodec, HexToIntReadsOnlyUpperCaseDigitsInWrappingArithmetic)
{
    struct Case {
        std::string text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"", 0},
        {"1A", 26},
        {"1a", 16},             // a lower-case letter is a 0 digit that keeps its place
        {" 7", 7},
        {"7 ", 112},
        {"FFFFFFFF", -1},
        {"80000000", INT32_MIN},
        {"7FFFFFFF", INT32_MAX},
        {"123456789", 0x23456789}, // only the last eight characters count
        {"G", 0},
        {"\0"s + "1", 1},
        {std::string(256, '1'), 0},         // length held in 8 bits: 256 reads as empty
        {"F" + std::string(256, '1'), 15},  // 257: only the first character
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexToInt(c.text), c.value) << "text of " << c.text.size() << " chars: " << c.text.substr(0, 12);
}

TEST(HexCodec, HexToBytesPairsDigitsAndDropsAnOddLastOne)
{
    struct Case {
        std::string text, bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"ABC", "\xAB"},
        {"00FF", "\x00\xFF"s},
        {"0G", "\x00"s},
        {"G1", "\x01"},
        {"ABCDEF01", "\xAB\xCD\xEF\x01"},
        {"0D0A1A3E", "\r\n\x1A>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexToBytes(c.text), c.bytes) << c.text;
}

// The worked example: echo, two header lines, then dump lines whose 7-character prefix is the
// line feed and an offset column.
const std::string kExampleReply = "B0,0\r\nBuffer 0\r\nOffs 00 01 02 03\r\n0000: AB CD\r\n0002: EF 01\r\n2>";

TEST(HexCodec, ExtractDumpHexFollowsTheSkipWindowFromTheThirdCarriageReturn)
{
    struct Case {
        const char *name;
        std::string reply;
        std::int32_t bytes;
        std::string digits;
    };
    const Case cases[] = {
        {"worked example", kExampleReply, 4, "ABCDEF01"},
        {"line 5 missing: window covers LF and prompt", "B0,0\r\nBuffer 0\r\nOffs 00 01 02 03\r\n0000: AB CD\r\n2>", 4, "ABCD"},
        {"empty reply", "", 4, ""},
        {"two carriage returns", "B0,0\r\nBuffer 0\r\nAB CD", 4, ""},
        {"third CR is the last character", "a\rb\rc\r", 4, ""},
        {"short dump gives an odd count", "a\rb\rc\r\n0000: AB C", 4, "ABC"},
        {"more digits than wanted", kExampleReply, 2, "ABCD"},
        {"CR inside the window does not restart it", "a\rb\rc\r\n00\r00: AB CD", 2, "ABCD"},
        {"non-digits are collected", "a\rb\rc\r\n0000: ab\n>", 4, "ab\n>"},
        {"window one off collects the prefix end", "a\rb\rc\r\n\n00000: AB CD", 2, ":ABC"},
        {"CR-only lines with a 7-character prefix", "B0,0\rBuffer 0\rOffs\r000000:AB CD\r000002:EF 01\r2>", 4, "ABCDEF01"},
        {"no bytes wanted", kExampleReply, 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtractDumpHex(c.reply, c.bytes), c.digits) << c.name;
}

TEST(HexCodec, IsCompleteDumpWantsExactlyTheSectorsUpperCaseDigits)
{
    EXPECT_TRUE(IsCompleteDump("ABCDEF01", 4));
    EXPECT_FALSE(IsCompleteDump("ABCDEF0", 4));
    EXPECT_FALSE(IsCompleteDump("ABCDEF0a", 4));
    EXPECT_FALSE(IsCompleteDump("ABCDEF:1", 4));
    EXPECT_FALSE(IsCompleteDump("", 4));
}

TEST(HexCodec, HexTextPadsAndWritesNegativesAsTwosComplement)
{
    EXPECT_EQ(HexText(0x1A, 5), "0001A");
    EXPECT_EQ(HexText(0, 1), "0");
    EXPECT_EQ(HexText(0x1000, 3), "1000");
    EXPECT_EQ(HexText(-1, 3), "FFFFFFFF");
    EXPECT_EQ(HexText(255, 2), "FF");
}

TEST(HexCodec, StrToIntAcceptsDecimalAndNamesTheTextOtherwise)
{
    EXPECT_EQ(StrToInt("512"), 512);
    EXPECT_EQ(StrToInt(" -3 "), -3);
    EXPECT_EQ(StrToInt("+7"), 7);
    for (const char *bad : {"", "abc", "1.5", "0x10", "99999999999", "+-1", "1 2"}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}
