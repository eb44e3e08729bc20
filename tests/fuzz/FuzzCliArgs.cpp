// SPDX-License-Identifier: MIT
// korvane-cli's command line: any arguments are refused with a message naming the one that is
// wrong, or give the options the usage text says (CliModel.cpp); the address fields of a read
// or a write are then planned and checked against a hex reading of this file's own
// (AddressOracle.cpp). Besides, addresses formatted here from known numbers, in either case,
// with leading zeros and spaces, must read back as those numbers.
// Input: from the back, 26 bytes for the formatted addresses (FormattedAddresses); from the
// front, the arguments, split at NUL bytes; an argument that begins with a byte from 1 to 31
// begins with a word of the command line instead (kWords).

#include "AddressOracle.h"
#include "CliModel.h"
#include "FuzzInput.h"

#include "cli/CliArgs.h"
#include "cli/CliSetup.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char *const kWords[] = {"read",       "write",        "send",      "ports",   "help",     "--port",
                              "--baud",     "--from",       "--to",      "--buffer", "--bytes", "--resume",
                              "--overwrite", "--retries",   "--skip-after", "--dir", "--source", "--verify",
                              "--skip-same", "--yes",       "--error-marker", "--script", "--json", "--",
                              "--help",     "-h",           "9600",      ",",       "=",        "--from=0,0,",
                              "--to=7FFFFFFF,"};
static_assert(std::size(kWords) == 31);

std::vector<std::string> Arguments(std::string_view bytes)
{
    std::vector<std::string> args;
    if (bytes.empty())
        return args;
    std::size_t from = 0;
    for (;;) {
        const std::size_t nul = bytes.find('\0', from);
        std::string arg(bytes.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from));
        if (!arg.empty() && static_cast<unsigned char>(arg[0]) < 32)
            arg = kWords[static_cast<unsigned char>(arg[0]) - 1] + arg.substr(1);
        args.push_back(std::move(arg));
        if (nul == std::string_view::npos)
            return args;
        from = nul + 1;
    }
}

void CheckArguments(const std::vector<std::string> &args)
{
    const TCliExpected expected = ModelCliArgs(args);
    TCliArgs cli;
    try {
        cli = ParseCliArgs(args);
    } catch (const ECliUsage &error) {
        const std::string message = error.what();
        if (!expected.Refused)
            std::fprintf(stderr, "refused: %s\n", message.c_str());
        FUZZ_CHECK(expected.Refused);
        for (const std::string &name : expected.Names) {
            if (message.find(name) == std::string::npos)
                std::fprintf(stderr, "\"%s\" does not name \"%s\"\n", message.c_str(), name.c_str());
            FUZZ_CHECK(message.find(name) != std::string::npos);
        }
        return;
    }
    if (expected.Refused)
        std::fprintf(stderr, "taken, though it names none of what it should\n");
    FUZZ_CHECK(!expected.Refused);
    const std::string differ = CliArgsDiffer(cli, expected.Args);
    if (!differ.empty())
        std::fprintf(stderr, "%s differs\n", differ.c_str());
    FUZZ_CHECK(differ.empty());
    if (cli.Command == TCliCommand::Read || cli.Command == TCliCommand::Write)
        CheckPlannedAddresses(CliFields(cli), cli.Command == TCliCommand::Write);
}

// A number written as a user might type it: hex digits in upper, lower or mixed case, leading
// zeros, spaces around. The number is usually small, now and then past 7FFFFFFF.
struct TFormatted {
    std::uint32_t Number;
    std::string Text;
};

TFormatted Format(TFuzzInput &in)
{
    std::uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw = raw << 8 | in.ByteFromBack();
    const std::uint8_t style = in.ByteFromBack();
    TFormatted out{raw >> (raw & 31), {}};
    std::string digits;
    for (std::uint32_t n = out.Number; digits.empty() || n != 0; n >>= 4)
        digits.insert(digits.begin(), "0123456789ABCDEF"[n & 15]);
    digits.insert(0, std::size_t(style >> 2 & 7), '0');
    for (std::size_t i = 0; i < digits.size(); ++i)
        if ((style & 1) || ((style & 2) && i % 2))
            digits[i] = static_cast<char>(digits[i] >= 'A' ? digits[i] - 'A' + 'a' : digits[i]);
    out.Text = std::string(style >> 5 & 1, ' ') + digits + std::string(style >> 6 & 3, ' ');
    return out;
}

void CheckFormattedAddresses(TFuzzInput &in)
{
    TFormatted f[5];
    for (TFormatted &one : f)
        one = Format(in);
    const std::uint8_t form = in.ByteFromBack();
    const bool write = form & 1;
    const std::string start = f[0].Text + "," + f[1].Text + "," + f[2].Text, end = f[3].Text + "," + f[4].Text;
    std::vector<std::string> args = {write ? "write" : "read", "--port", "/dev/null"};
    if (form & 2)
        args.push_back("--from=" + start);
    else
        args.insert(args.end(), {"--from", start});
    if (form & 4)
        args.push_back("--to=" + end);
    else
        args.insert(args.end(), {"--to", end});
    if (write)
        args.insert(args.end(), {"--source", "source.bin"});
    const TCliArgs cli = ParseCliArgs(args);
    FUZZ_CHECK(cli.Track == f[0].Text && cli.Head == f[1].Text && cli.StartSector == f[2].Text);
    FUZZ_CHECK(cli.EndTrack == f[3].Text && cli.EndSector == f[4].Text);
    for (const TFormatted &one : f) {
        // Taken exactly when it is 1 to 8 digits up to 7FFFFFFF, and then as its number.
        const std::size_t digits = one.Text.find_last_not_of(' ') - one.Text.find_first_not_of(' ') + 1;
        const bool fits = digits <= 8 && one.Number <= 0x7FFFFFFFu;
        const auto read = HexField(one.Text);
        FUZZ_CHECK(read.has_value() == fits);
        FUZZ_CHECK(!read || static_cast<std::uint32_t>(*read) == one.Number);
    }
    // The fields as korvane-cli hands them to the job set-up: the field order there is start
    // track, end track, head, start sector, end sector.
    const TJobFields fields = CliFields(cli);
    FUZZ_CHECK(fields.Track == f[0].Text && fields.Head == f[1].Text && fields.StartSector == f[2].Text);
    FUZZ_CHECK(fields.EndTrack == f[3].Text && fields.EndSector == f[4].Text);
    CheckPlannedAddresses(fields, write);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput in(data, size);
    CheckFormattedAddresses(in);
    CheckArguments(Arguments(in.Rest()));
    return 0;
}
