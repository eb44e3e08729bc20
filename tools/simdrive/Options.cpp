// SPDX-License-Identifier: MIT
#include "Options.h"

#include <string_view>
#include <vector>

namespace simdrive {
namespace {

// Options that schedule a buffer-display fault all take "K[,K...]".
struct FaultOption {
    // Holds the dashes too, because parseOptions() compares it with the whole option name as
    // typed, minus any "=value".
    std::string_view name;
    DumpFault fault;
};
// Searched by parseOptions() only after its own branches failed to match. A new row is enough to
// have another list-taking dump fault parsed; its help line in usageText() has to be added by
// hand.
constexpr FaultOption kFaultOptions[] = {
    {"--corrupt-dump", DumpFault::CorruptDigit},
    {"--short-dump", DumpFault::Short},
    {"--garble-dump", DumpFault::Garbled},
    {"--long-dump", DumpFault::Long},
    {"--empty-dump", DumpFault::Empty},
    {"--glue-prompt", DumpFault::GluedPrompt},
    {"--blank-dump", DumpFault::BlankLine},
};

// Accepts decimal digits only, so a sign, a space or a hex prefix is refused. On failure out keeps
// its old value.
bool parseUnsigned(std::string_view text, std::uint64_t &out)
{
    // The length limit replaces an overflow check: the largest 19-digit number,
    // 9999999999999999999, is below 2^64 (about 1.8e19). Any text of 20 or more characters is
    // refused, even if leading zeros make its value small.
    if (text.empty() || text.size() > 19)
        return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // "407" builds up as 4, then 4 * 10 + 0 = 40, then 40 * 10 + 7 = 407.
        value = value * 10 + std::uint64_t(c - '0');
    }
    out = value;
    return true;
}

// Returns one part more than there are separators, so never an empty vector. Empty parts are kept:
// "5,,7" gives "5", "" and "7", and the callers refuse it because parseUnsigned() rejects the
// empty part. The parts are views into text and live no longer than its characters.
std::vector<std::string_view> split(std::string_view text, char sep)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find(sep, start);
        // For "80,2" the first turn finds the comma at 2 and takes "80"; the next starts at 3,
        // finds none and takes the rest, "2".
        parts.push_back(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos)
            return parts;
        start = pos + 1;
    }
}

// May already have overwritten g when the final size check returns false, so the caller parses
// into a local and copies it only on success.
bool parseGeometry(std::string_view text, Geometry &g)
{
    const auto parts = split(text, ',');
    if (parts.size() != 3)
        return false;
    std::uint64_t v[3];
    // Zero is refused because a disk without tracks, heads or sectors has no sector to address.
    // The upper bound makes the narrowing to 32 bits below exact.
    for (int i = 0; i < 3; ++i)
        if (!parseUnsigned(parts[i], v[i]) || v[i] == 0 || v[i] > 0xFFFFFFFFull)
            return false;
    // The size is multiplied as double, since three 32-bit factors times 512 could wrap in 64-bit
    // integers before the comparison. 80,2,18 gives 1474560 bytes and passes; the limit lies just
    // under 2^63, so accepted offsets fit a signed 64-bit type.
    g = {std::uint32_t(v[0]), std::uint32_t(v[1]), std::uint32_t(v[2])};
    // Keep byte offsets far from overflow.
    return double(g.tracks) * g.heads * g.sectors * 512.0 < 9.0e18;
}

// Takes either "random:MIN-MAX" or a plain number, and writes c only once the whole text has
// proved valid.
bool parseChunk(std::string_view text, ChunkPolicy &c)
{
    constexpr std::string_view randomPrefix = "random:";
    // substr() shortens the count to what is there, so a text shorter than the prefix just
    // compares unequal.
    if (text.substr(0, randomPrefix.size()) == randomPrefix) {
        // "random:1-16" gives lo 1 and hi 16. "random:8" has one part and "random:1-2-3" three, so
        // both are refused, as is a reversed range; equal bounds are allowed.
        const auto range = split(text.substr(randomPrefix.size()), '-');
        std::uint64_t lo = 0, hi = 0;
        if (range.size() != 2 || !parseUnsigned(range[0], lo) || !parseUnsigned(range[1], hi) || lo == 0 || hi < lo)
            return false;
        c = {ChunkPolicy::Mode::Random, std::size_t(lo), std::size_t(hi)};
        return true;
    }
    std::uint64_t n = 0;
    if (!parseUnsigned(text, n) || n == 0)
        return false;
    c = {ChunkPolicy::Mode::Fixed, std::size_t(n), std::size_t(n)};
    return true;
}

// Appends while it parses, so after a failure out may hold the numbers before the bad one; callers
// pass a fresh vector and drop it then. Zero is refused because the K-th event is counted from 1.
// Duplicates are passed on as they are.
bool parseNumberList(std::string_view text, std::vector<std::uint64_t> &out)
{
    for (std::string_view part : split(text, ',')) {
        std::uint64_t k = 0;
        if (!parseUnsigned(part, k) || k == 0)
            return false;
        out.push_back(k);
    }
    return true;
}

} // namespace

// The adjacent literals join into one string with static storage, so the caller must not free it.
// Limits and defaults quoted here repeat those in parseOptions() and have to be changed together
// with them.
const char *usageText()
{
    return "usage: korvane-simdrive [options]\n"
           "  --image FILE --geometry T,H,S   disk image, 512-byte sectors (decimal geometry)\n"
           "  --create SEED                   (re)create FILE with pseudo-random content\n"
           "  --cr-only                       end lines with CR instead of CR LF\n"
           "  --chunk N | random:MIN-MAX      split every output into writes of that size\n"
           "  --split-at-gt                   also cut the output right after every '>', and send what\n"
           "                                  follows only after the gap and once the reader took the '>'\n"
           "  --seed S                        seed for random chunk sizes and status lines (default 1)\n"
           "  --gap-us U                      pause between chunk writes (default 1500 when chunking\n"
           "                                  or cutting)\n"
           "  --baud R                        pace output like a line at R bit/s\n"
           "  --latency-ms N                  hold each answer N ms before it goes out, like a USB\n"
           "                                  adapter's latency timer (16 on Linux by default, 1 at best)\n"
           "  --corrupt-dump K[,K...]         K-th buffer display gets one digit replaced by 'x'\n"
           "  --short-dump K[,K...]           K-th buffer display stops after half its data lines\n"
           "  --garble-dump K[,K...]          K-th buffer display has every fifth digit garbled\n"
           "  --long-dump K[,K...]            K-th buffer display has eight data lines too many\n"
           "  --empty-dump K[,K...]           K-th buffer display has no data lines\n"
           "  --glue-prompt K[,K...]          K-th buffer display ends without a line end before the prompt\n"
           "  --blank-dump K[,K...]           K-th buffer display has an empty line before its title\n"
           "  --char-column                   every buffer display's last data line ends with two spaces and\n"
           "                                  its 16 bytes as characters (0x20..0x7E as is, others '.')\n"
           "  --no-echo                       received lines are not echoed\n"
           "  --status-line P                 after the echo of a seeded P % (0..100) of the received lines,\n"
           "                                  a status line \"LED:000000CE FAddr:<counter, 8 hex digits>\";\n"
           "                                  every second one ends in \" R>W\"\n"
           "  --echo-error K[,K...]           K-th data byte received (counted over all data modes) is heard\n"
           "                                  with its lowest bit flipped: echoed and stored so\n"
           "  --extra-prompt K[,K...]         the answer to the K-th item (counted as --stop-after does) ends\n"
           "                                  with a line end and the prompt once more\n"
           "  --weak-sector T,H,S[,N]         reads of that sector (decimal numbers) fail with a disk error,\n"
           "                                  the first N of them or, without N, every one; repeatable\n"
           "  --corrupt-write T,H,S           a \"w\" of that sector (decimal numbers) stores byte 0x1F with its\n"
           "                                  lowest bit flipped; repeatable\n"
           "  --failing-write T,H,S[,N]       \"w\"s of that sector (decimal numbers) fail with a disk error and\n"
           "                                  store nothing, the first N of them or, without N, every one;\n"
           "                                  repeatable\n"
           "  --weak-delay-ms N               a weak sector's failed read is answered N ms late\n"
           "  --stop-after N                  after N items, answer nothing more\n"
           "  --hangup-after N                after N items, hang up the line (keeps running until signalled)\n"
           "  --rx-log FILE                   append every received byte to FILE\n"
           "  --turnaround-log FILE           per answer, \"<kind> <ns>\" from its prompt written to the\n"
           "                                  program's next bytes read (kind L line, F lone LF, Z Ctrl-Z)\n"
           "  --flood N                       the command \"flood\" answers N bytes of console text\n"
           "  --flood-one-line                ... as one line, ended only before the prompt\n"
           "  --trace                         log items and answers to stderr\n"
           "Prints the pseudo-terminal's path on the first stdout line; exits 0 on SIGTERM/SIGINT.\n";
}

// Walks argv once, each branch storing its own option, and leaves the checks between options until
// after the loop, so their order on the command line does not matter. A single-valued option given
// twice keeps the last value.
std::optional<Options> parseOptions(int argc, char **argv, std::string &error, bool &helpRequested)
{
    Options o;
    // Kept apart from o.gapUs so that an explicit --gap-us 0 can be told from no option at all
    // when the default is chosen at the end.
    std::optional<long> gapUs;
    helpRequested = false;

    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        std::optional<std::string_view> inlineValue;
        // Splits at the first '=' only, so "--image=a=b.img" yields the name "--image" and the
        // value "a=b.img". "--image=" yields a present but empty value, and the next argument is
        // then not consumed.
        if (const auto eq = name.find('='); name.substr(0, 2) == "--" && eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Prefers the inline value, otherwise takes the next argument and moves i past it so the
        // loop won't read it as an option. That argument is taken as it stands, even when it
        // starts with dashes. On failure error is already set, so the branches just return
        // nullopt.
        auto value = [&](std::string_view &out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Returns nullopt so that a branch can set the message and leave parseOptions() in one
        // statement.
        auto bad = [&](std::string_view v) {
            error = "bad value for " + std::string(name) + ": '" + std::string(v) + "'";
            return std::nullopt;
        };

        std::string_view v;
        std::uint64_t n = 0;
        // Ends parsing at once: later arguments are not looked at, and error is left as the caller
        // passed it.
        if (name == "--help" || name == "-h") {
            helpRequested = true;
            return std::nullopt;
        } else if (name == "--cr-only") {
            o.crOnly = true;
        } else if (name == "--trace") {
            o.trace = true;
        } else if (name == "--split-at-gt") {
            o.splitAtGt = true;
        } else if (name == "--char-column") {
            o.faults.charColumn = true;
        } else if (name == "--flood-one-line") {
            o.floodOneLine = true;
        } else if (name == "--no-echo") {
            o.faults.noEcho = true;
        } else if (name == "--status-line") {
            if (!value(v))
                return std::nullopt;
            if (!parseUnsigned(v, n) || n > 100)
                return bad(v);
            o.faults.statusLinePercent = std::uint32_t(n);
        } else if (name == "--echo-error" || name == "--extra-prompt") {
            std::vector<std::uint64_t> numbers;
            if (!value(v))
                return std::nullopt;
            if (!parseNumberList(v, numbers))
                return bad(v);
            // The list has been parsed completely by now, so a bad entry anywhere in it adds none
            // of its numbers to the plan.
            for (std::uint64_t k : numbers) {
                if (name == "--echo-error")
                    o.faults.addEchoError(k);
                else
                    o.faults.addExtraPrompt(k);
            }
        } else if (name == "--image") {
            if (!value(v))
                return std::nullopt;
            // An empty path must not get through, because the checks after the loop read an empty
            // imagePath as "no image given".
            if (v.empty())
                return bad(v);
            o.imagePath = std::string(v);
        } else if (name == "--geometry") {
            Geometry g;
            if (!value(v))
                return std::nullopt;
            if (!parseGeometry(v, g))
                return bad(v);
            o.geometry = g;
        } else if (name == "--create") {
            if (!value(v))
                return std::nullopt;
            if (!parseUnsigned(v, n))
                return bad(v);
            // Zero is a valid seed; the optional, not the number, tells whether creation was asked
            // for.
            o.createSeed = n;
        } else if (name == "--chunk") {
            if (!value(v))
                return std::nullopt;
            if (!parseChunk(v, o.chunk))
                return bad(v);
        } else if (name == "--seed") {
            if (!value(v))
                return std::nullopt;
            if (!parseUnsigned(v, o.seed))
                return bad(v);
        } else if (name == "--gap-us") {
            if (!value(v))
                return std::nullopt;
            // At most 10 seconds, a number that fits long even where that has 32 bits.
            if (!parseUnsigned(v, n) || n > 10'000'000)
                return bad(v);
            gapUs = long(n);
        } else if (name == "--baud") {
            if (!value(v))
                return std::nullopt;
            // Zero can't be given here, as in Options it stands for no pacing; leaving the option
            // out is how to get that.
            if (!parseUnsigned(v, n) || n < 10 || n > 100'000'000)
                return bad(v);
            o.baud = std::uint32_t(n);
        } else if (name == "--latency-ms") {
            if (!value(v))
                return std::nullopt;
            if (!parseUnsigned(v, n) || n > 10'000)
                return bad(v);
            o.latencyMs = std::uint32_t(n);
        } else if (name == "--corrupt-write") {
            // This v and the array n hide the outer variables of the same names for the rest of
            // the branch.
            std::string_view v;
            if (!value(v))
                return std::nullopt;
            const auto parts = split(v, ',');
            std::uint64_t n[3] = {0, 0, 0};
            if (parts.size() != 3)
                return bad(v);
            // Zero is accepted, unlike in parseGeometry(), since these numbers are addresses and
            // not counts. The bound keeps the casts below from cutting off bits.
            for (std::size_t k = 0; k < 3; ++k)
                if (!parseUnsigned(parts[k], n[k]) || n[k] > 0xFFFFFFFFull)
                    return bad(v);
            o.faults.addCorruptWrite({std::uint32_t(n[0]), std::uint32_t(n[1]), std::uint32_t(n[2])});
        } else if (name == "--weak-delay-ms") {
            std::string_view v;
            std::uint64_t n = 0;
            if (!value(v))
                return std::nullopt;
            // The upper limit is one hour.
            if (!parseUnsigned(v, n) || n > 3'600'000)
                return bad(v);
            o.faults.weakDelayMs = std::uint32_t(n);
        } else if (name == "--weak-sector" || name == "--failing-write") {
            std::string_view v;
            if (!value(v))
                return std::nullopt;
            const auto parts = split(v, ',');
            // The fourth element is preset, so it survives when only three parts are given:
            // "5,0,3" fails every time, while "5,0,3,2" overwrites it and fails the first 2 times.
            std::uint64_t n[4] = {0, 0, 0, kAlwaysFails};
            if (parts.size() < 3 || parts.size() > 4)
                return bad(v);
            // Only the three address parts are held to 32 bits; the count at index 3 may use the
            // full range of parseUnsigned().
            for (std::size_t k = 0; k < parts.size(); ++k)
                if (!parseUnsigned(parts[k], n[k]) || (k < 3 && n[k] > 0xFFFFFFFFull))
                    return bad(v);
            const SectorAddress sector {std::uint32_t(n[0]), std::uint32_t(n[1]), std::uint32_t(n[2])};
            if (name == "--weak-sector")
                o.faults.addWeakSector(sector, n[3]);
            else
                o.faults.addFailingWrite(sector, n[3]);
        } else if (name == "--stop-after" || name == "--hangup-after") {
            if (!value(v))
                return std::nullopt;
            // Zero is meaningful for both: with --stop-after 0 even the first item goes
            // unanswered, and with --hangup-after 0 the Session starts out hanging up.
            if (!parseUnsigned(v, n))
                return bad(v);
            (name == "--stop-after" ? o.stopAfter : o.hangupAfter) = n;
        } else if (name == "--rx-log") {
            if (!value(v))
                return std::nullopt;
            if (v.empty())
                return bad(v);
            o.rxLogPath = std::string(v);
        } else if (name == "--turnaround-log") {
            if (!value(v))
                return std::nullopt;
            if (v.empty())
                return bad(v);
            o.turnaroundLogPath = std::string(v);
        } else if (name == "--flood") {
            if (!value(v))
                return std::nullopt;
            // The upper bound, 4294967296 bytes, is itself allowed.
            if (!parseUnsigned(v, n) || n == 0 || n > (std::uint64_t(1) << 32))
                return bad(v);
            o.floodBytes = n;
        } else {
            // What is left is either a fault from the table or unknown. The table's names are
            // distinct, so the loop can run on after a match without changing the result.
            const FaultOption *fault = nullptr;
            for (const FaultOption &f : kFaultOptions)
                if (f.name == name)
                    fault = &f;
            if (!fault) {
                // Has to come before value(), which may advance i: here argv[i] is still the
                // argument as typed, with its "=value" if it had one.
                error = "unknown option " + std::string(argv[i]);
                return std::nullopt;
            }
            std::vector<std::uint64_t> numbers;
            if (!value(v))
                return std::nullopt;
            if (!parseNumberList(v, numbers))
                return bad(v);
            for (std::uint64_t k : numbers)
                o.faults.add(k, fault->fault);
        }
    }

    if (!o.imagePath.empty() && !o.geometry) {
        error = "--image needs --geometry T,H,S";
        return std::nullopt;
    }
    // The reverse check: a geometry or a seed without an image would have nothing to apply to.
    if (o.imagePath.empty() && (o.geometry || o.createSeed)) {
        error = "--geometry and --create need --image FILE";
        return std::nullopt;
    }
    const bool cutting = o.chunk.mode != ChunkPolicy::Mode::Whole || o.splitAtGt;
    // An explicit gap wins, even 0. Without one, --chunk 16 or --split-at-gt gives 1500, and uncut
    // output gives 0.
    o.gapUs = gapUs.value_or(cutting ? 1500 : 0);
    return o;
}

} // namespace simdrive
