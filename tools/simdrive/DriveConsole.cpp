// SPDX-License-Identifier: MIT
#include "DriveConsole.h"

#include "BufferDump.h"
#include "ConsoleFlood.h"
#include "ConsoleHelp.h"

#include <optional>

namespace simdrive {
namespace {

// Turns each received item into one answer string that ends with the prompt. answer sends a line
// to dataLine in data mode and to command otherwise; command picks the action by the first
// character and hands sector work to seek and transfer. State carries over between items: the
// level gates commands, seek leaves the address that transfer uses, and data mode fills the buffer
// that displays and sector writes draw on. Refusals are error lines in the answer, and the console
// then takes the next item as usual.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Any number of hex digits (leading zeros welcome); nullopt if empty, not hex
// or past 32 bits.
std::optional<std::uint64_t> parseHex(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int d = hexValue(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + std::uint64_t(d);
        // Checked after each digit, so value stays below 2^36 and cannot overflow however long the
        // text is. It also lets callers narrow the result to 32 bits without loss.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return value;
}

bool isDecimal(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Stricter than hexValue: "1a" is refused as a data byte although it would parse.
bool isUpperHexPair(std::string_view text)
{
    auto upper = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    return text.size() == 2 && upper(text[0]) && upper(text[1]);
}

} // namespace

// The image and the fault plan are not copied and must outlive the console. The failure counts are
// copied, because they are counted down here while the plan stays constant.
DriveConsole::DriveConsole(DiskImage *image, bool crOnly, const FaultPlan &faults, std::uint64_t seed)
    : m_image(image), m_eol(crOnly ? "\r" : "\r\n"), m_faults(faults), m_statusLines(seed, faults.statusLinePercent),
      m_readFailures(faults.weakSectors()), m_writeFailures(faults.failingWrites())
{
}

void DriveConsole::prompt(std::string &out) const
{
    out.push_back(m_level);
    out.push_back('>');
}

void DriveConsole::error(std::string_view text, std::string &out) const
{
    out += "Error: ";
    out += text;
    out += m_eol;
}

std::string DriveConsole::heard(const std::string &line)
{
    // The order of the tests matters: the counter moves only for well-formed bytes, so bad or
    // empty lines do not shift which byte is misheard.
    if (!isUpperHexPair(line) || !m_faults.hearsWrong(++m_dataBytesHeard))
        return line;
    static constexpr char kHex[] = "0123456789ABCDEF";
    // "0D" becomes "0C". The caller echoes this result and also stores it, so the echo reveals the
    // error.
    const int value = (hexValue(line[0]) * 16 + hexValue(line[1])) ^ 0x01;
    return {kHex[value >> 4], kHex[value & 0xF]};
}

std::string DriveConsole::answer(const Item &item)
{
    ++m_items;
    std::string out;
    switch (item.kind) {
    case Item::Kind::CtrlZ:
        m_level = 'T';
        // Only when data mode was really on: m_fill keeps its old value afterwards, and judging it
        // again could block writes although a read has since filled the buffer.
        if (m_dataMode)
            m_shortFill = m_fill < m_buffer.size();
        m_dataMode = false;
        out += m_eol;
        break;
    case Item::Kind::LoneLf:
        // Only produced in data mode: the separator between two data bytes.
        break;
    case Item::Kind::Line: {
        const std::string line = m_dataMode ? heard(item.text) : item.text;
        if (!m_faults.noEcho) {
            out += line;
            out += m_eol;
        }
        m_statusLines.afterEcho(out, m_eol);
        if (m_dataMode)
            dataLine(line, out);
        else
            command(line, out);
        break;
    }
    }
    // Comes after the item has taken effect, so "/2" is already answered with "2>".
    prompt(out);
    if (m_faults.extraPromptAfter(m_items)) {
        out += m_eol;
        prompt(out);
    }
    return out;
}

void DriveConsole::dataLine(std::string_view line, std::string &out)
{
    if (line.empty()) {
        m_dataMode = false;
        m_shortFill = m_fill < m_buffer.size();
        return;
    }
    // An error here leaves data mode and m_fill as they were; the next good byte goes to the same
    // place.
    if (!isUpperHexPair(line))
        return error("bad data byte", out);
    if (m_fill >= m_buffer.size())
        return error("buffer full", out);
    m_buffer[m_fill++] = std::uint8_t(hexValue(line[0]) * 16 + hexValue(line[1]));
}

void DriveConsole::command(std::string_view line, std::string &out)
{
    if (line.empty())
        return;
    if (m_floodBytes > 0 && line == "flood") {
        if (!m_floodOneLine)
            return appendConsoleText(out, m_floodBytes, m_eol);
        // One line of all of it; the prompt comes on a line of its own after it.
        appendConsoleText(out, m_floodBytes, {});
        out += m_eol;
        return;
    }
    if (line == "help") {
        out += consoleHelp(m_eol);
        return;
    }
    // The empty line was handled above, so line[0] and substr(1) are valid.
    const char op = line[0];
    const std::string_view args = line.substr(1);

    // Exactly one digit: "/12" falls through to the unknown command. Any digit is accepted as a
    // level, though only 1 and 2 unlock commands.
    if (op == '/' && args.size() == 1 && args[0] >= '0' && args[0] <= '9') {
        m_level = args[0];
        return;
    }
    if (op == 'B') {
        // Works at every level. The count is raised first, so the first display is number 1, as
        // the fault plan expects.
        out += renderDump({args, m_buffer.data(), m_eol, ++m_dumps}, m_faults);
        return;
    }
    if (op == 'U' && isDecimal(args)) {
        if (m_level != '1')
            return error("not at level 1", out);
        // The number names a buffer; this drive has one, so it is ignored.
        m_dataMode = true;
        // Only the position is reset. The old bytes stay until overwritten, which is why a short
        // fill has to be remembered.
        m_fill = 0;
        return;
    }
    if (op == 's') {
        if (m_level != '2')
            return error("not at level 2", out);
        return seek(args, out);
    }
    if ((op == 'r' || op == 'w') && !args.empty() && args[0] == ',') {
        if (m_level != '2')
            return error("not at level 2", out);
        return transfer(op, args.substr(1), out);
    }
    error("unknown command", out);
}

void DriveConsole::seek(std::string_view args, std::string &out)
{
    // Cleared first, so after a failed seek a read or write answers "no seek" instead of using the
    // previous track.
    m_seeked = false;
    if (!m_image)
        return error("no disk image", out);
    const std::size_t comma = args.find(',');
    if (comma == std::string_view::npos)
        return error("bad arguments", out);
    const auto track = parseHex(args.substr(0, comma));
    const auto head = parseHex(args.substr(comma + 1));
    if (!track || !head)
        return error("bad arguments", out);
    if (!m_image->hasTrack(*track, *head))
        return error("seek out of range", out);
    m_track = std::uint32_t(*track);
    m_head = std::uint32_t(*head);
    m_seeked = true;
}

void DriveConsole::transfer(char op, std::string_view args, std::string &out)
{
    if (!m_image)
        return error("no disk image", out);
    // The comma after the command letter is already gone: "r,10,1" arrives as "10,1", which is
    // sector 16, count 1.
    const std::size_t comma = args.find(',');
    if (comma == std::string_view::npos)
        return error("bad arguments", out);
    const auto sector = parseHex(args.substr(0, comma));
    const auto count = parseHex(args.substr(comma + 1));
    if (!sector || !count)
        return error("bad arguments", out);
    if (*count != 1)
        return error("count must be 1", out);
    if (!m_seeked)
        return error("no seek", out);
    if (!m_image->hasSector(*sector))
        return error("sector out of range", out);

    if (op == 'w' && m_shortFill)
        return error("data mode ended after " + std::to_string(m_fill) + " of " + std::to_string(kSectorSize)
                         + " bytes", out);

    const auto s = std::uint32_t(*sector);
    // A weak sector's read fails before the buffer is touched: the display shows the old one. A
    // failing write stores nothing.
    auto &failures = op == 'r' ? m_readFailures : m_writeFailures;
    const auto weak = failures.find({m_track, m_head, s});
    if (weak != failures.end() && weak->second > 0) {
        // With a count of 2 the first two tries fail (2, 1, 0) and the third goes through;
        // kAlwaysFails is never lowered.
        if (weak->second != kAlwaysFails)
            --weak->second;
        // Only failed reads are slowed; the delay waits here until takeAnswerDelayMs collects and
        // clears it.
        if (op == 'r')
            m_answerDelayMs = m_faults.weakDelayMs;
        return error("disk I/O", out);
    }
    if (op == 'r')
        m_shortFill = false; // the buffer holds a whole sector again
    bool ok = false;
    if (op == 'r') {
        ok = m_image->read(m_track, m_head, s, m_buffer.data());
    } else if (m_faults.corruptsWrite({m_track, m_head, s})) {
        // The bit is flipped in a copy, so the buffer display still shows the right byte and the
        // answer reports no error; only reading the sector back shows the damage.
        std::array<std::uint8_t, kSectorSize> stored = m_buffer;
        stored[FaultPlan::kCorruptedByte] ^= 0x01;
        ok = m_image->write(m_track, m_head, s, stored.data());
    } else {
        ok = m_image->write(m_track, m_head, s, m_buffer.data());
    }
    // Success adds no text: the prompt without an error line is the confirmation.
    if (!ok)
        error("disk I/O", out);
}

} // namespace simdrive
