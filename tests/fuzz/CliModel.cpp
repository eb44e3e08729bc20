// SPDX-License-Identifier: MIT
#include "CliModel.h"

#include "link/SerialLink.h"

#include <cstdint>
#include <optional>
#include <set>

namespace {

// Predicts what a command line must give: the filled arguments, or a refusal with the texts its
// message must hold. ModelCliArgs looks for help first, then settles the command, reads the
// options one by one, and last tests the rules that span several options. The first fault found
// returns at once, so the order of the tests decides which names are expected. CliArgsDiffer then
// compares two sets of arguments field by field.
TCliExpected Refusal(std::vector<std::string> names)
{
    TCliExpected expected;
    expected.Refused = true;
    expected.Names = std::move(names);
    return expected;
}

// A whole decimal number as std::from_chars takes it: a '-' or none, then digits alone.
std::optional<std::int64_t> Decimal(const std::string &text)
{
    // A lone "-" keeps i at 0 and fails the digit test, and empty text is refused on the next
    // line, so text[0] at the end exists.
    std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > (std::int64_t{1} << 40))
            return std::nullopt; // far past any int: the same refusal
    }
    return text[0] == '-' ? -value : value;
}

std::vector<std::string> Parts(const std::string &text)
{
    // Starting with one empty part makes the count the number of commas plus one: "1,,2" gives
    // three parts and "" gives one, so empty parts still count.
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

} // namespace

TCliExpected ModelCliArgs(const std::vector<std::string> &args)
{
    TCliExpected ok;
    // This pass runs before any other test, so "read --nonsense -h" is help and not a refusal,
    // even where "-h" stands as an option's value. After "--" it is an ordinary line.
    for (const std::string &arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h")
            return ok; // help, whatever else is there
    }
    TCliArgs &cli = ok.Args;
    if (!args.empty() && args[0] == "--version") {
        if (args.size() > 1)
            return Refusal({"--version"});
        cli.Command = TCliCommand::Version;
        return ok;
    }
    if (args.empty())
        return Refusal({"command"});
    const std::string &command = args[0];
    if (command == "help")
        return ok;
    const bool read = command == "read", write = command == "write", send = command == "send";
    if (command == "ports")
        cli.Command = TCliCommand::Ports;
    else if (read)
        cli.Command = TCliCommand::Read;
    else if (write)
        cli.Command = TCliCommand::Write;
    else if (send)
        cli.Command = TCliCommand::Send;
    else if (command == "export")
        cli.Command = TCliCommand::Export;
    else if (command == "status")
        cli.Command = TCliCommand::Status;
    else
        return Refusal({"\"" + command + "\""});
    const bool transfer = read || write, job = transfer || send;
    const bool image = cli.Command == TCliCommand::Export, status = cli.Command == TCliCommand::Status;

    // Which command takes each option; a switch takes no value.
    static const std::set<std::string> kSwitches = {"--resume", "--overwrite", "--verify", "--skip-same", "--yes",
                                                    "--json"};
    // No value means no command knows the option, false that this command does not take it. The
    // caller refuses both alike, by the option's name.
    auto takes = [&](const std::string &name) -> std::optional<bool> {
        if (name == "--port" || name == "--baud" || name == "--error-marker")
            return job;
        if (name == "--json")
            return job || status;
        if (name == "--from" || name == "--to")
            return transfer || image;
        if (name == "--buffer")
            return transfer;
        if (name == "--resume" || name == "--retries" || name == "--skip-after")
            return read;
        if (name == "--overwrite")
            return read || image;
        if (name == "--dir")
            return read || image || status;
        if (name == "--maps")
            return image;
        if (name == "--bytes" || name == "--source" || name == "--verify" || name == "--skip-same" || name == "--yes")
            return write;
        if (name == "--script")
            return send;
        return std::nullopt;
    };

    bool from = false, to = false, linesOnly = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Anything not starting with "--" counts as a plain argument, so "send -5" sends "-5".
        // Export takes one as its image and refuses the next, send collects them all, and the
        // other commands refuse the first.
        if (linesOnly || arg.size() < 2 || arg[0] != '-' || arg[1] != '-') {
            if (image && cli.Image.empty()) {
                cli.Image = arg;
                continue;
            }
            if (!send)
                return Refusal({"\"" + arg + "\""});
            cli.Lines.push_back(arg);
            continue;
        }
        if (arg == "--") {
            linesOnly = true;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // The split is at the first '=', so "--port=a=b" gives "a=b". With "--port=" the value is
        // empty but given, and hasValue keeps the next argument from being taken for it.
        if (const auto equals = arg.find('='); equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        const std::optional<bool> allowed = takes(name);
        if (!allowed || !*allowed)
            return Refusal({name});
        if (kSwitches.count(name)) {
            if (hasValue)
                return Refusal({name});
            // The last branch stands for "--json" alone, so a name added to kSwitches needs its
            // own branch here or it would set Json.
            bool &flag = name == "--resume"      ? cli.Resume
                         : name == "--overwrite" ? cli.Overwrite
                         : name == "--verify"    ? cli.Verify
                         : name == "--skip-same" ? cli.SkipSame
                         : name == "--yes"       ? cli.Yes
                                                 : cli.Json;
            flag = true;
            continue;
        }
        if (!hasValue) {
            if (i + 1 == args.size())
                return Refusal({name});
            // The next argument is taken whatever it looks like: "--port --baud" sets Port to
            // "--baud".
            value = args[++i];
        }
        if (name == "--port") {
            cli.Port = value;
        } else if (name == "--baud") {
            const std::optional<std::int64_t> rate = Decimal(value);
            int index = -1;
            for (int k = 0; k < TSerialLink::kBaudRateCount; ++k)
                if (rate && TSerialLink::kBaudRates[k] == *rate)
                    index = k;
            // A rate that is no number and one missing from the table both leave index at -1 and
            // get the same refusal.
            if (index < 0)
                return Refusal({"--baud " + value});
            cli.BaudIndex = index;
        } else if (name == "--from" || name == "--to") {
            const std::vector<std::string> parts = Parts(value);
            // "--from 0,1,5" means track 0, head 1, start sector 5, while "--to" has no head and
            // takes two parts. The parts stay text; whether they are valid addresses is not tested
            // here.
            if (parts.size() != (name == "--from" ? 3u : 2u))
                return Refusal({name, "\"" + value + "\""});
            if (name == "--from")
                cli.Track = parts[0], cli.Head = parts[1], cli.StartSector = parts[2], from = true;
            else
                cli.EndTrack = parts[0], cli.EndSector = parts[1], to = true;
        } else if (name == "--retries" || name == "--skip-after") {
            const std::int64_t highest = name == "--retries" ? 99 : 999;
            const std::optional<std::int64_t> number = Decimal(value);
            // Both ends are allowed, so 0 and 99 pass for "--retries" and 100 is refused.
            if (!number || *number < 0 || *number > highest)
                return Refusal({name, "\"" + value + "\""});
            (name == "--retries" ? cli.Retries : cli.SkipAfter) = static_cast<int>(*number);
        } else if (name == "--buffer") {
            cli.Buffer = value;
        } else if (name == "--bytes") {
            cli.Bytes = value;
        } else if (name == "--dir") {
            cli.Dir = value;
        } else if (name == "--source") {
            cli.Source = value;
        } else if (name == "--error-marker") {
            cli.Marker = value;
            // Kept apart from the text so that an empty marker still counts as given.
            cli.HasMarker = true;
        } else if (name == "--script") {
            cli.Script = value;
        } else if (name == "--maps") {
            cli.Maps = value;
        }
    }
    // These tests need the whole line read, since options may come in any order. An empty value,
    // as in "--port=", is refused like a missing option.
    if (job && cli.Port.empty())
        return Refusal({command, "--port"});
    if (transfer && (!from || !to))
        return Refusal({command, "--from", "--to"});
    cli.HasRange = from && to;
    // Even half a range clashes with "--maps". Without "--maps", half a range falls to the next
    // test, which wants both ends.
    if (image && (from || to) && !cli.Maps.empty())
        return Refusal({"export", "--maps"});
    if (image && !cli.HasRange && cli.Maps.empty())
        return Refusal({"export", "--from", "--to", "--maps"});
    if (image && cli.Image.empty())
        return Refusal({"export", "IMAGE"});
    if (cli.Resume && cli.Overwrite)
        return Refusal({"--resume", "--overwrite"});
    if (write && cli.Source.empty())
        return Refusal({"--source"});
    // Equal emptiness means that both lines and a script were given, or neither; send needs
    // exactly one of them.
    if (send && cli.Lines.empty() == cli.Script.empty())
        return Refusal({"--script"});
    return ok;
}

std::string CliArgsDiffer(const TCliArgs &got, const TCliArgs &wanted)
{
// Returns from the function with the field's name at the first difference. A field added to
// TCliArgs has to be listed below too, or a difference in it goes unnoticed.
#define SAME(field)                                                                                \
    if (!(got.field == wanted.field))                                                              \
        return #field;
    SAME(Command) SAME(Port) SAME(BaudIndex) SAME(Track) SAME(Head) SAME(StartSector) SAME(EndTrack)
    SAME(EndSector) SAME(Bytes) SAME(Buffer) SAME(Resume) SAME(Overwrite) SAME(Retries) SAME(SkipAfter)
    SAME(Dir) SAME(Source) SAME(Verify) SAME(SkipSame) SAME(Yes) SAME(HasMarker) SAME(Marker) SAME(Json)
    SAME(Lines) SAME(Script) SAME(Maps) SAME(Image) SAME(HasRange)
#undef SAME
    return {};
}
