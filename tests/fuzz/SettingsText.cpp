// SPDX-License-Identifier: MIT
#include "SettingsText.h"

#include <algorithm>

namespace {

// Turns fuzzer bytes into settings, spells them as ini text and works out which commands must be
// read back from it. The result of ChooseSettings goes to both SettingsText and ExpectedCommands,
// so the file and the expectation come from the same choice. A number or switch carries its
// written text beside the value expected of it, so no parser is needed to know the right answer.
// The order of the draws gives an input its meaning: adding or moving one changes what existing
// inputs stand for.
std::string Printable(TFuzzInput &in, std::size_t most)
{
    std::string text;
    // With most at 15, a length byte of 20 gives 20 % 16 = 4 characters. Each is 0x20 plus 0 to
    // 0x5E, so from space to '~', and no control character can break the line.
    for (std::size_t n = in.Byte() % (most + 1); n > 0; --n)
        text += static_cast<char>(0x20 + in.Byte() % 0x5F);
    return text;
}

// An ini string of the text: quoted, '\' and '"' escaped, and a leading '@' doubled, as
// QSettings reads '@' as the start of a typed value.
std::string Quoted(const std::string &text)
{
    std::string out = "\"";
    if (!text.empty() && text[0] == '@')
        out += '@';
    // The extra '@' is already in out, and the loop adds the text's own: @a\b becomes "@@a\\b".
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

TNumberChoice Number(TFuzzInput &in, int lowest, int highest, int otherwise)
{
    // Texts that must give the default, though a lenient parser would take some: strtol reads "5x"
    // as 5.
    static const char *const kNoNumbers[] = {"",    "+5",  "-1",  "5x",  "0x10", "1e2",
                                             "true", "07.", "@Invalid()", "0000000001", "2147483648"};
    const std::uint8_t how = in.Byte(), value = in.Byte();
    // For 2 to 12, a value of 25 gives 2 + 25 % 11 = 5. One byte reaches no further than lowest +
    // 255, so 0 to 999 is covered only up to 255.
    const int inRange = lowest + value % (highest - lowest + 1);
    switch (how % 5) {
    case 0:
        return {std::nullopt, otherwise};
    case 1:
        // The top bit of how puts one zero in front: "05" must still read as 5.
        return {std::string(how >> 7, '0') + std::to_string(inRange), inRange};
    case 2: // a number, but no choice
        // For 0 to 99, a value of 0 gives the nearest misses, -1 and 100.
        return {std::to_string(how & 0x40 ? lowest - 1 - value : highest + 1 + value), otherwise};
    case 3:
        return {kNoNumbers[value % std::size(kNoNumbers)], otherwise};
    default: // quoted, it is the same text
        return {"\"" + std::to_string(inRange) + "\"", inRange};
    }
}

TSwitchChoice Switch(TFuzzInput &in, bool otherwise)
{
    static const char *const kNoSwitches[] = {"yes", "1", "0", "on", "tru", "", "@Invalid()", "true,false"};
    // The low two bits pick the case, bit 4 the state and the top three bits the refused word:
    // 0x11 writes "true", 0x13 writes "yes".
    const std::uint8_t how = in.Byte();
    const bool on = how & 0x10;
    switch (how % 4) {
    case 0:
        return {std::nullopt, otherwise};
    case 1:
        return {on ? "true" : "false", on};
    case 2:
        return {on ? "TRUE" : "False", on};
    default:
        return {kNoSwitches[(how >> 5) % std::size(kNoSwitches)], otherwise};
    }
}

} // namespace

TSettingsChoice ChooseSettings(TFuzzInput &in)
{
    TSettingsChoice choice;
    if (in.Byte() & 1)
        choice.Marker = Printable(in, 15);
    choice.ReadRetries = Number(in, 0, 99, 0);
    choice.ReadSkipAfter = Number(in, 0, 999, 0);
    choice.WriteVerify = Switch(in, false);
    choice.WriteSkipSame = Switch(in, false);
    choice.ReopenLostPort = Switch(in, true);
    choice.ShowTimes = Switch(in, false);

    const std::uint8_t size = in.Byte();
    // The two tables share one index: the text written, and the number it counts as. "-3" and
    // "abc" count as 0.
    static const char *const kSizes[] = {"200", "201", "1000000", "2147483647", "-3", "abc", "99999999999", "0"};
    static const std::int64_t kListed[] = {200, 201, 1000000, 2147483647, 0, 0, 99999999999, 0};
    if (size % 3 == 1) {
        choice.Listed = size >> 2 & 15;
        choice.SizeText = std::to_string(choice.Listed);
    } else if (size % 3 == 2) {
        choice.SizeText = kSizes[(size >> 2) % std::size(kSizes)];
        choice.Listed = kListed[(size >> 2) % std::size(kListed)];
    }
    const std::uint8_t entries = in.Byte();
    // Either 0 to 7 entries, or 195 to 206, which lie on both sides of the 200 that
    // ExpectedCommands allows.
    const int written = entries & 0x80 ? 195 + entries % 12 : entries % 8;
    for (int k = 0; k < written; ++k) {
        TCommandChoice command;
        const std::uint8_t which = in.Byte();
        if (!(which & 1))
            command.Name = Printable(in, 9);
        if (!(which & 2))
            command.Line = Printable(in, 9);
        command.Key = Number(in, 2, 12, 0);
        choice.Commands.push_back(command);
    }
    return choice;
}

std::string SettingsText(const TSettingsChoice &choice, std::string_view noise)
{
    // No '[' to open a section, no '"' to hold the lines after it in a quote; the blank line
    // ends a line that a last '\' carries on.
    std::string text = "[Noise]\n";
    for (const char c : noise)
        text += c == '[' ? '(' : c == '"' ? '\'' : c;
    text += "\n\n[General]\n";
    // No value writes no line, while an empty text still writes "key=".
    auto put = [&](const char *key, const std::optional<std::string> &value) {
        if (value)
            text += std::string(key) + "=" + *value + "\n";
    };
    if (choice.Marker)
        put("ErrorMarker", Quoted(*choice.Marker));
    put("ReadRetries", choice.ReadRetries.Text);
    put("ReadSkipAfter", choice.ReadSkipAfter.Text);
    put("WriteVerify", choice.WriteVerify.Text);
    put("WriteSkipSame", choice.WriteSkipSame.Text);
    put("ReopenLostPort", choice.ReopenLostPort.Text);
    put("ShowTimes", choice.ShowTimes.Text);
    text += "\n[Commands]\n";
    put("size", choice.SizeText);
    for (std::size_t i = 0; i < choice.Commands.size(); ++i) {
        const TCommandChoice &command = choice.Commands[i];
        // Entries are numbered from 1 in the file, so Commands[0] is written under 1.
        const std::string index = std::to_string(i + 1);
        if (command.Name)
            text += index + "\\Name=" + Quoted(*command.Name) + "\n";
        if (command.Line)
            text += index + "\\Line=" + Quoted(*command.Line) + "\n";
        put((index + "\\Key").c_str(), command.Key.Text);
    }
    return text;
}

std::vector<TExpectedCommand> ExpectedCommands(const TSettingsChoice &choice)
{
    const std::int64_t count = std::clamp<std::int64_t>(choice.Listed, 0, 200);
    std::vector<TExpectedCommand> expected(static_cast<std::size_t>(count));
    // Entries beyond the size are ignored; places the size lists but nobody wrote stay blank with
    // key 0.
    for (std::size_t i = 0; i < expected.size() && i < choice.Commands.size(); ++i) {
        const TCommandChoice &command = choice.Commands[i];
        expected[i] = {command.Name.value_or(""), command.Line.value_or(""), command.Key.Expected};
    }
    // The last command to claim a key keeps it.
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (std::size_t later = i + 1; later < expected.size(); ++later)
            if (expected[i].Key != 0 && expected[later].Key == expected[i].Key)
                expected[i].Key = 0;
    return expected;
}
