// SPDX-License-Identifier: MIT
#include "cli/CliArgs.h"

#include "link/SerialLink.h"
#include "transfer/JobStart.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

namespace {

// Cuts at each comma and keeps empty parts, so there is always one part more than there are
// commas. "1A,0,1" has commas at 2 and 4: the starts are 0, 3 and 5, giving "1A", "0" and "1". An
// empty text gives one empty part, and "5," gives "5" and an empty one. Callers rely on this to
// check the number of fields.
std::vector<std::string> SplitCommas(const std::string &text)
{
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;) {
        const auto comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            return parts;
        from = comma + 1;
    }
}

// Parses a whole decimal number within both limits, which are themselves allowed, or throws
// ECliUsage naming the option. No blanks or plus sign are accepted, since from_chars takes
// neither.
int Decimal(const std::string &option, const std::string &text, int lowest, int highest)
{
    int value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "12a" parses as 12 but stops at the "a", so it is refused. A
    // number too large for int comes back as an error code and leaves value at 0, which could pass
    // the range check, so the code has to be tested as well.
    if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest)
        throw ECliUsage(option + " takes a whole number from " + std::to_string(lowest) + " to "
                        + std::to_string(highest) + ", not \"" + text + "\"");
    return value;
}

// Turns a rate into its position in TSerialLink::kBaudRates, not into the rate itself, so
// reordering that table changes what the returned number means.
int BaudIndex(const std::string &text)
{
    int rate = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, rate);
    const int *found = std::find(std::begin(TSerialLink::kBaudRates), std::end(TSerialLink::kBaudRates), rate);
    // The search runs even when parsing failed, so a hit alone proves nothing: "9600x" parses as
    // 9600 and is refused only because parsing stopped before the end.
    if (text.empty() || error != std::errc() || stop != end || found == std::end(TSerialLink::kBaudRates)) {
        std::string rates;
        // The message lists the rates from the same table the search uses, so the two cannot drift
        // apart.
        for (int r : TSerialLink::kBaudRates)
            rates += (rates.empty() ? "" : ", ") + std::to_string(r);
        throw ECliUsage("--baud " + text + " is not a rate the port offers; the rates are " + rates);
    }
    return static_cast<int>(found - std::begin(TSerialLink::kBaudRates));
}

// Gives the word typed for a command, for use in error messages. Ports falls to the default, as
// would a command added without a case here; help and version return from the parser before a name
// is needed.
const char *CommandName(TCliCommand command)
{
    switch (command) {
    case TCliCommand::Read:
        return "read";
    case TCliCommand::Write:
        return "write";
    case TCliCommand::Send:
        return "send";
    case TCliCommand::Export:
        return "export";
    case TCliCommand::Status:
        return "status";
    default:
        return "ports";
    }
}

} // namespace

// Works in stages: help and version, the command word, the options and plain arguments, then the
// rules that span several options. Throws ECliUsage at the first thing refused, so a returned
// result has passed each stage. Values kept as text, such as track numbers and the byte count, are
// not checked for their form here.
TCliArgs ParseCliArgs(const std::vector<std::string> &args)
{
    TCliArgs cli;
    // Asked for help anywhere before "--", which ends the options: after it, lines for the drive.
    for (const std::string &arg : args) {
        // With "send --port P -- --help" the scan ends here, and "--help" goes on to be a line for
        // the drive.
        if (arg == "--")
            break;
        // Help wins over any usage error: "read --bogus --help" returns here before the unknown
        // option is looked at. The result still has its initial Command, and so has the one for
        // the word "help" below.
        if (arg == "--help" || arg == "-h")
            return cli;
    }
    // Recognised only as the first argument; after a command it reaches the option table and is
    // refused as unknown.
    if (!args.empty() && args[0] == "--version") {
        if (args.size() > 1)
            throw ECliUsage("--version takes nothing after it");
        cli.Command = TCliCommand::Version;
        return cli;
    }
    // Must come before args[0] is read below.
    if (args.empty())
        throw ECliUsage("a command is needed: ports, read, write, send, export or status");
    // The command has to come first: "--port P read" is refused with "--port" as an unknown
    // command.
    const std::string &command = args[0];
    if (command == "help")
        return cli;
    if (command == "ports")
        cli.Command = TCliCommand::Ports;
    else if (command == "read")
        cli.Command = TCliCommand::Read;
    else if (command == "write")
        cli.Command = TCliCommand::Write;
    else if (command == "send")
        cli.Command = TCliCommand::Send;
    else if (command == "export")
        cli.Command = TCliCommand::Export;
    else if (command == "status")
        cli.Command = TCliCommand::Status;
    else
        throw ECliUsage("unknown command \"" + command
                        + "\"; the commands are ports, read, write, send, export and status");

    // Groups of commands that share options: transfer commands take a range on the drive, and job
    // commands open the port. The option table and the closing checks both use these, so a new
    // command must be placed in the right groups.
    const bool read = cli.Command == TCliCommand::Read, write = cli.Command == TCliCommand::Write;
    const bool send = cli.Command == TCliCommand::Send, transfer = read || write;
    const bool job = transfer || send;
    const bool image = cli.Command == TCliCommand::Export, status = cli.Command == TCliCommand::Status;
    // Record that the option was given, which the stored text alone cannot show, since its parts
    // may be empty.
    bool from = false, to = false;
    // Each option: whether this command takes it, and what it does with its value (null: a switch).
    struct TOption {
        // An option of another command stays in the table with this false, so the message can say
        // it does not belong to the command instead of calling it unknown.
        bool Allowed;
        std::function<void(const std::string &)> Take;
        // When set, the option is a switch and Take is left empty; the parsing loop tests this
        // first and never calls Take for it.
        bool *Flag = nullptr;
    };
    // The entries hold references and pointers into cli, from and to, so the table is only usable
    // inside this call, while cli stays where it is. An option given twice simply runs twice, and
    // the last value stands.
    const std::map<std::string, TOption> options{
        {"--port", {job, [&](const std::string &v) { cli.Port = v; }}},
        {"--baud", {job, [&](const std::string &v) { cli.BaudIndex = BaudIndex(v); }}},
        {"--from",
         {transfer || image,
          [&](const std::string &v) {
              // Only the number of parts is checked: "10,0,1" gives track "10", head "0" and start
              // sector "1", while "10,0" is refused. The parts stay text, so "10,0," passes here
              // with an empty sector.
              const auto parts = SplitCommas(v);
              if (parts.size() != 3)
                  throw ECliUsage("--from takes TRACK,HEAD,SECTOR, not \"" + v + "\"");
              cli.Track = parts[0], cli.Head = parts[1], cli.StartSector = parts[2];
              from = true;
          }}},
        {"--to",
         {transfer || image,
          [&](const std::string &v) {
              // Two parts, not three: the range has a single head, taken from --from.
              const auto parts = SplitCommas(v);
              if (parts.size() != 2)
                  throw ECliUsage("--to takes TRACK,SECTOR, not \"" + v + "\"");
              cli.EndTrack = parts[0], cli.EndSector = parts[1];
              to = true;
          }}},
        {"--buffer", {transfer, [&](const std::string &v) { cli.Buffer = v; }}},
        {"--bytes", {write, [&](const std::string &v) { cli.Bytes = v; }}},
        {"--resume", {read, nullptr, &cli.Resume}},
        {"--overwrite", {read || image, nullptr, &cli.Overwrite}},
        {"--retries", {read, [&](const std::string &v) { cli.Retries = Decimal("--retries", v, 0, TReadOptions::kMaxRetries); }}},
        {"--skip-after",
         {read, [&](const std::string &v) { cli.SkipAfter = Decimal("--skip-after", v, 0, TReadOptions::kMaxSkipAfter); }}},
        {"--dir", {read || image || status, [&](const std::string &v) { cli.Dir = v; }}},
        {"--maps", {image, [&](const std::string &v) { cli.Maps = v; }}},
        {"--source", {write, [&](const std::string &v) { cli.Source = v; }}},
        {"--verify", {write, nullptr, &cli.Verify}},
        {"--skip-same", {write, nullptr, &cli.SkipSame}},
        {"--yes", {write, nullptr, &cli.Yes}},
        {"--error-marker",
         {job,
          [&](const std::string &v) {
              cli.Marker = v;
              // Tells an empty marker, which turns the check off, from no marker given at all.
              cli.HasMarker = true;
          }}},
        {"--script", {send, [&](const std::string &v) { cli.Script = v; }}},
        {"--json", {job || status, nullptr, &cli.Json}},
    };

    bool optionsEnd = false;
    // Starts at 1 because args[0] is the command word.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Only two dashes make an option, so "-5" counts as a plain argument. Once the options
        // have ended, even a second "--" is plain: "send --port P -- -- x" yields the lines "--"
        // and "x".
        if (optionsEnd || arg.rfind("--", 0) != 0) {
            // A command line for the drive may well begin with '-'; "--" ends the options.
            if (image && cli.Image.empty()) {
                // Export takes its first plain argument as the image; a second one finds Image
                // filled and is refused below as unexpected.
                cli.Image = arg;
                continue;
            }
            if (!send)
                throw ECliUsage("unexpected argument \"" + arg + "\"");
            // Lines keep the order in which they were typed, and options may stand between them.
            cli.Lines.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // Only the first "=" splits, so "--error-marker=a=b" gives the value "a=b". Without one,
        // find returns npos and substr takes the whole argument as the name.
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const auto option = options.find(name);
        if (option == options.end())
            throw ECliUsage("unknown option " + name);
        // Checked before a value is looked for, so a misplaced option is reported as such and not
        // as lacking a value.
        if (!option->second.Allowed)
            throw ECliUsage(name + " is not an option of " + CommandName(cli.Command));
        if (option->second.Flag) {
            if (equals != std::string::npos)
                throw ECliUsage(name + " takes no value");
            *option->second.Flag = true;
            continue;
        }
        std::string value;
        // An "=" with nothing after it gives an empty value and does not reach for the next
        // argument. Without "=", the next argument is taken as it stands, even if it begins with
        // "--", and i moves past it so that it is not parsed again.
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            throw ECliUsage(name + " needs a value");
        option->second.Take(value);
    }

    // Tests the text, so "--port=" counts as no port.
    if (job && cli.Port.empty())
        throw ECliUsage(std::string(CommandName(cli.Command)) + " needs --port");
    if (transfer && (!from || !to))
        throw ECliUsage(std::string(CommandName(cli.Command)) + " needs --from and --to");
    // Read and write always have both ends by now; export may have one or none, which the next two
    // checks sort out.
    cli.HasRange = from && to;
    // Even one end of a range beside --maps is refused, as the maps alone would give the range.
    if (image && (from || to) && !cli.Maps.empty())
        throw ECliUsage("export takes either --from and --to or --maps FILE");
    // Also catches a lone --from or --to, because HasRange needs both.
    if (image && !cli.HasRange && cli.Maps.empty())
        throw ECliUsage("export needs --from and --to, or --maps FILE");
    if (image && cli.Image.empty())
        throw ECliUsage("export needs the IMAGE file to write");
    // The option table allows --resume for read only, so this can only arise there.
    if (cli.Resume && cli.Overwrite)
        throw ECliUsage("--resume and --overwrite exclude each other");
    if (write && cli.Source.empty())
        throw ECliUsage("write needs --source");
    // The two sides are equal when both are missing or both are given, so one test refuses both
    // cases.
    if (send && cli.Lines.empty() == cli.Script.empty())
        throw ECliUsage("send takes either lines or --script FILE");
    return cli;
}

// Written by hand, apart from the option table: a new option has to be added in both places. The
// limits and defaults quoted here are plain text too, while the parser takes its limits for
// --retries and --skip-after from TReadOptions, so a change there needs one here.
std::string CliUsage()
{
    return "Usage:\n"
           "  korvane-cli ports\n"
           "  korvane-cli read   --port P --from TRACK,HEAD,SECTOR --to TRACK,SECTOR [OPTION]...\n"
           "  korvane-cli write  --port P --from TRACK,HEAD,SECTOR --to TRACK,SECTOR --source FILE --yes [OPTION]...\n"
           "  korvane-cli send   --port P [OPTION]... (LINE... | --script FILE)\n"
           "  korvane-cli export [--dir D] (--from TRACK,HEAD,SECTOR --to TRACK,SECTOR | --maps FILE) [--overwrite] IMAGE\n"
           "  korvane-cli status [--dir D] [--json]\n"
           "  korvane-cli --help | --version\n"
           "\n"
           "Commands:\n"
           "  ports     lists the serial ports, as the window's port list does.\n"
           "  read      reads the range into one file per track, HH_TTTT.trk, with its sector map\n"
           "            HH_TTTT.trk.map beside it, in --dir D (the working folder unless given).\n"
           "            When track files of the range exist, --resume reads only the sectors their\n"
           "            maps do not hold as good and --overwrite reads them all again; without\n"
           "            either nothing is sent. --retries N goes back over the bad sectors N more\n"
           "            times (0-99); --skip-after K reads in phases (0-999, 0 never): the first pass\n"
           "            leaves the rest of a track after K bad sectors in a row, then those stretches\n"
           "            are trimmed from their far edge back and their near edge on, what is left\n"
           "            between is scraped once, and the retries follow.\n"
           "  write     writes the source file's bytes to the range, 512 a sector (--bytes N sends\n"
           "            the first N of each, 1-512). Nothing is sent without --yes: it says what would\n"
           "            be overwritten. --verify reads each sector back and compares it; --skip-same\n"
           "            leaves a sector that already holds the source bytes as it is.\n"
           "  send      sends the LINEs one per prompt of the drive, the first at once, each as it\n"
           "            stands (\"--\" before a line that begins with \"--\"), or the command lines of\n"
           "            a script file as the window's Run Script reads them (blank lines and lines\n"
           "            beginning with # skipped; a line beginning with - may be refused), and prints\n"
           "            the drive's answers. A line the drive refuses ends it.\n"
           "  export    lays the range's track files in --dir D end to end in one IMAGE, with one\n"
           "            map IMAGE.map in GNU ddrescue's format, as the window's Tools > Export Image\n"
           "            does: the range of --from and --to, or that of the maps beside the track\n"
           "            file or map --maps FILE names (a relative FILE is taken in D). Sectors the\n"
           "            files do not hold are zeros in the image. A missing track file, or one read\n"
           "            from another start sector, is refused before anything is written; so is an\n"
           "            existing IMAGE or IMAGE.map unless --overwrite is given.\n"
           "  status    prints what the sector maps in --dir D (the working folder unless given)\n"
           "            hold, map by map and in all: the bytes and sectors non-tried, rescued,\n"
           "            non-trimmed, non-scraped and bad, as ddrescuelog -t names them. A good\n"
           "            sector its track file does not reach counts as non-tried.\n"
           "\n"
           "Options:\n"
           "  --port P             read, write, send: the serial port (as ports lists them)\n"
           "  --baud B             read, write, send: a rate of the port (default 9600)\n"
           "  --from TRACK,HEAD,SECTOR\n"
           "                       read, write, export: the range's start track, head and sector\n"
           "  --to TRACK,SECTOR    read, write, export: the range's last track, and the last sector\n"
           "                       of each track\n"
           "  --buffer N           read, write: the Buffer field (default 0)\n"
           "  --dir D              read, export, status: the folder of the track files and maps\n"
           "                       (default the working folder)\n"
           "  --resume             read: only the sectors the maps do not hold as good\n"
           "  --overwrite          read: the whole range again; export: replaces IMAGE and its map\n"
           "  --retries N          read: passes over the bad sectors after the first (0-99)\n"
           "  --skip-after K       read: bad sectors in a row that end a first pass's track (0-999)\n"
           "  --source FILE        write: the bytes to write\n"
           "  --bytes N            write: the bytes of each sector sent (1-512, default 512)\n"
           "  --verify             write: reads each sector back and compares it\n"
           "  --skip-same          write: leaves a sector that holds the source bytes already\n"
           "  --yes                write: writes; without it nothing is sent\n"
           "  --script FILE        send: the command lines of a script file\n"
           "  --maps FILE          export: a track file or map whose folder's maps give the range\n"
           "  --error-marker TEXT  read, write, send: how the drive's refusals begin (default\n"
           "                       \"Error\", empty for no check)\n"
           "  --json               read, write, send: a summary object at the end; status: one\n"
           "                       object for the whole output\n"
           "  -h, --help           prints this help and exits\n"
           "  --version            prints the version and exits\n"
           "\n"
           "Track, head and sector are hexadecimal (1 to 8 digits, at most 7FFFFFFF); a range runs\n"
           "from the start sector of the start track through every sector up to the end sector of\n"
           "each later track.\n"
           "\n"
           "The job's log goes to standard output, its progress to standard error. Ctrl+C stops the\n"
           "job at its next safe point (a second Ctrl+C at once), its files final.\n"
           "\n"
           "Exit status:\n"
           "  0    everything stored, written, sent or exported; status printed\n"
           "  1    a read with bad or untried sectors\n"
           "  2    a usage error, or a job's error (a refused field or line, a port that cannot be\n"
           "       opened)\n"
           "  3    export or status refused: a track file or map missing or unusable, an image that\n"
           "       exists, a folder that cannot be read\n"
           "  4    status: the folder holds no sector map\n"
           "  130  stopped by Ctrl+C\n";
}
