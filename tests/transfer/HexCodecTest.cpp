// SPDX-License-Identifier: MIT
#include "transfer/HexCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace std::string_literals;

// Covers the conversions between the drive's hexadecimal text and bytes or numbers. HexToInt and
// HexToBytes are lenient, taking an unknown character as a 0 digit, while StrToInt refuses what is
// not a plain decimal number. ReadDump is the strict one: TDumpText builds a well-formed sector
// display from the bytes of TestSector, a case damages it, and the reader must either return the
// same bytes or name the damage and return none.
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
    // Pairs are formed from the left, so "ABC" gives AB and loses the C. The s suffix is needed
    // where a zero byte is expected, as a plain literal would end there.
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

namespace {

// A sector's display as the drive answers it, its echo aside: the title, the column header and
// 32 rows of an offset column and 16 pairs each. Each edit changes one row's or line's text.
struct TDumpText {
    std::string eol = "\r\n";
    std::vector<std::string> lines; // without their line ends; a row's prefix without its line feed

    // The sector must hold at least 512 bytes, since 32 rows of 16 are read from it.
    explicit TDumpText(const std::string &sector, std::string eolIn = "\r\n", bool offsets = true) : eol(std::move(eolIn))
    {
        lines = {"Buffer0,0", "Offs   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"};
        // Dumps with CRLF have five offset digits and those with a bare CR six, so the second row
        // starts "00010:" or "000010:". Without offsets the same width is filled with spaces,
        // which keeps the pairs in their columns.
        const int width = eol.size() == 2 ? 5 : 6;
        for (int row = 0; row < 32; ++row) {
            std::string line = offsets ? HexText(row * 16, width) + ":" : std::string(width + 1, ' ');
            for (int i = 0; i < 16; ++i)
                line += " " + HexText(static_cast<unsigned char>(sector[row * 16 + i]), 2);
            lines.push_back(line);
        }
    }
    // Counts from 0 behind the title and column header, while ReadDump's messages count from 1:
    // Row(4) is "row 5". It points at the wrong line once an edit has added or removed one before
    // the rows.
    std::string &Row(int row) { return lines[2 + row]; }
    std::string Text() const
    {
        // With CRLF this is the line feed left over from the echo's line end; with a bare CR it is
        // empty.
        std::string text = eol.substr(1); // the echo's line feed
        for (const std::string &line : lines)
            text += line + eol;
        return text + "2"; // the prompt's line, its '>' aside
    }
};

std::string TestSector()
{
    std::string sector;
    // As 151 is odd, any 256 steps in a row give each byte value once, so the sector holds every
    // value twice.
    for (int i = 0; i < 512; ++i)
        sector += static_cast<char>((i * 151 + 7) & 0xFF); // 0, CR, LF, 26 and '>' among them
    return sector;
}

} // namespace

TEST(HexCodec, ReadDumpChecksTheLayoutAndSaysWhatIsWrong)
{
    const std::string sector = TestSector();
    struct Case {
        const char *name;
        std::function<void(TDumpText &)> edit;
        std::string problem; // empty: the sector is read
    };
    // Each edit aims at one rule. Text set apart by spaces after a row is allowed, but "x"
    // directly behind the last pair is not. The split last pair is the subtle one: its lost digit
    // is followed by a column beginning with A, which could pass for the missing digit. Inserting
    // at begin() + 8 puts a line after two heading lines and six rows, so it is reported as row 7.
    // Character 8 of a row lies within the first pair for both offset widths.
    const Case cases[] = {
        {"as the drive shows it", [](TDumpText &) {}, ""},
        {"a column of characters after the last row",
         [](TDumpText &d) { d.Row(31) += "  ..>..\x0D..A>..B.."; }, ""},
        {"a column of characters on every row", [](TDumpText &d) { for (int r = 0; r < 32; ++r) d.Row(r) += "  >>>>"; }, ""},
        {"rows beyond the sector's", [](TDumpText &d) { d.lines.push_back("00200: 00 11"); }, ""},
        {"more spaces between pairs", [](TDumpText &d) { d.Row(4).insert(d.Row(4).find(' '), "  "); }, ""},
        {"a pair split by a space", [](TDumpText &d) { d.Row(4).insert(d.Row(4).find(' ') + 2, "  "); },
         "row 5 has a byte split by a space"},
        // The last row's last digit lost to a space, a column of characters beginning with a digit.
        {"the last pair split before a column",
         [](TDumpText &d) { d.Row(31).erase(d.Row(31).size() - 1); d.Row(31) += "   A...."; },
         "row 32 has a byte split by a space"},
        {"a status line after the echo",
         [](TDumpText &d) { d.lines.insert(d.lines.begin(), "LED:000000CE FAddr:0024A5F1"); }, "a line more before the data"},
        {"a blank line before the title", [](TDumpText &d) { d.lines.insert(d.lines.begin(), ""); }, "a line more before the data"},
        {"two lines more", [](TDumpText &d) { d.lines.insert(d.lines.begin(), 2, "x"); }, "2 lines more before the data"},
        {"no title", [](TDumpText &d) { d.lines.erase(d.lines.begin()); }, "a line less before the data"},
        {"half the rows", [](TDumpText &d) { d.lines.resize(18); }, "the dump ends after 16 rows"},
        {"no row", [](TDumpText &d) { d.lines.resize(2); }, "no data row"},
        {"a row of 15 pairs", [](TDumpText &d) { d.Row(4).resize(d.Row(4).size() - 3); }, "row 5 has fewer than 16 bytes"},
        {"a row of 17 pairs", [](TDumpText &d) { d.Row(4) += " 00"; }, "row 5 has more than 16 bytes"},
        {"text right after a row", [](TDumpText &d) { d.Row(4) += "x"; }, "row 5 has text right after its bytes"},
        {"a lower-case digit", [](TDumpText &d) { d.Row(2)[8] = 'a'; }, "row 3 holds a character that is no digit"},
        {"a status line among the rows",
         [](TDumpText &d) { d.lines.insert(d.lines.begin() + 8, "LED:000000CE FAddr:0024A5F1"); },
         "row 7 has its offset out of order"},
        {"a row twice", [](TDumpText &d) { d.lines.insert(d.lines.begin() + 8, d.Row(5)); }, "row 7 has its offset out of order"},
    };
    for (const std::string eol : {"\r\n", "\r"})
        for (const Case &c : cases) {
            // Built anew for each case, because the edit changes it.
            TDumpText dump(sector, eol);
            c.edit(dump);
            // Old content shows that a refused dump empties the result instead of leaving the last
            // sector's bytes in it.
            std::string bytes = "old";
            EXPECT_EQ(ReadDump(dump.Text(), 512, bytes), c.problem) << c.name << (eol.size() == 1 ? ", CR only" : "");
            EXPECT_EQ(bytes, c.problem.empty() ? sector : std::string()) << c.name;
        }
}

// Without an offset column nothing tells a row from a line more, so the rows must end the dump.
TEST(HexCodec, ReadDumpWithoutOffsetsWantsTheRowsToEndTheDump)
{
    const std::string sector = TestSector();
    TDumpText plain(sector, "\r\n", false);
    std::string bytes;
    EXPECT_EQ(ReadDump(plain.Text(), 512, bytes), "");
    EXPECT_EQ(bytes, sector);
    plain.lines.insert(plain.lines.begin(), "LED:000000CE FAddr:0024A5F1");
    // The same status line is "a line more before the data" when offsets show where the rows
    // begin; here only the count of lines gives it away.
    EXPECT_EQ(ReadDump(plain.Text(), 512, bytes), "a line more than the dump's rows");
}

TEST(HexCodec, ReadDumpOfFewerBytesReadsTheFirstRowsOnly)
{
    const std::string sector = TestSector();
    TDumpText dump(sector);
    // 20 bytes are the first row and four pairs of the second, so the text added behind the second
    // row is never reached.
    dump.Row(1) += " trailing row text is not examined after the last wanted digit";
    std::string bytes;
    EXPECT_EQ(ReadDump(dump.Text(), 20, bytes), "");
    EXPECT_EQ(bytes, sector.substr(0, 20));
    // Asking for no bytes succeeds and still replaces the 20 read before.
    EXPECT_EQ(ReadDump(dump.Text(), 0, bytes), "");
    EXPECT_EQ(bytes, "");
}

TEST(HexCodec, HexTextPadsAndWritesNegativesAsTwosComplement)
{
    // The width is a minimum: short numbers are filled with zeros, but 0x1000 keeps its four
    // digits at width 3, and -1 takes all eight of a 32-bit value.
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
    // Spaces may surround a number but not divide it, only one sign is taken, and 99999999999 is
    // refused for not fitting 32 bits, where HexToInt would wrap.
    for (const char *bad : {"", "abc", "1.5", "0x10", "99999999999", "+-1", "1 2"}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::runtime_error &e) {
            // The message quotes the text as given, so an empty one shows as two quotes with
            // nothing between.
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}
