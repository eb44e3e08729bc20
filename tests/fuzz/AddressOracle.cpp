// SPDX-License-Identifier: MIT
#include "AddressOracle.h"

#include "FuzzInput.h"

#include "transfer/JobStart.h"

#include <cstdio>
#include <stdexcept>
#include <utility>
#include <string_view>

namespace {

// Works out from the text of a job's fields what its plan must be, then holds the planner to it.
// CheckPlannedAddresses reads the five address fields with HexField, asks ExpectedRefusal for the
// text a refusal must hold, and only then calls PlanReadJob or PlanWriteJob. A refusal must
// contain that text, and a plan must carry the same values and counts. Since the planner reports
// one fault at a time, the order of the tests in ExpectedRefusal is part of what is checked.
bool Holds(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

std::optional<std::int32_t> HexField(const std::string &text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && text[first] == ' ')
        ++first;
    while (last > first && text[last - 1] == ' ')
        --last;
    // The length is tested before any digit is read, so value cannot overflow: 8 digits fill 32
    // bits exactly. Leading zeros count, so "000000001" is refused.
    if (last == first || last - first > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = first; i < last; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // "80000000" fits the unsigned value but is refused here, which keeps the cast below from
    // giving a negative number.
    if (value > 0x7FFFFFFFu)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

namespace {

// A Buffer or Bytes field as a whole number: spaces around it, one sign, digits, 32 bits.
std::optional<std::int64_t> WholeField(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    // A lone sign ends here as empty text, while "+-5" loses only its '+' and fails in the digit
    // loop.
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // The limit is one above INT32_MAX because the sign is not applied yet: "-2147483648" must
        // get through, and "2147483648" is refused by the range test below. Stopping here also
        // keeps a long run of digits from overflowing 64 bits.
        if (value > std::int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return value;
}

// The refusal the fields must give, worked out in the order the set-up reads them; empty when
// the plan must be made.
std::string ExpectedRefusal(const TJobFields &fields, bool write, const std::int32_t (&value)[5])
{
    std::optional<std::int64_t> buffer;
    // Only a write reads Buffer as a number, and it does so before the addresses, so a bad Buffer
    // wins over a bad Start track. The number is kept for the range test further down.
    if (write && !(buffer = WholeField(fields.Buffer)))
        return "'" + fields.Buffer + "' is not a valid integer value";
    const std::pair<const char *, const std::string *> order[] = {{"Start track", &fields.Track},
                                                                   {"End track", &fields.EndTrack},
                                                                   {"Head", &fields.Head},
                                                                   {"Start sector", &fields.StartSector},
                                                                   {"End sector", &fields.EndSector}};
    for (const auto &[name, text] : order)
        if (!HexField(*text))
            return std::string(name) + " \"" + *text + "\" is not a hexadecimal number of 1 to 8 digits up to 7FFFFFFF";
    // The loop above must come first: an unreadable field stands in value as 0 and would pass for
    // a real address.
    const auto [track, endTrack, head, sector, endSector] = value;
    static_cast<void>(head);
    if (track > endTrack)
        return "The start track ";
    if (sector > endSector)
        return "The start sector ";
    // The first track starts at sector and the others at 0, so tracks 0 to 1 with sectors 2 to 7
    // make 8 * 2 - 2 = 14 sectors. The product is at most 2^62, so 64 bits hold it.
    if ((std::int64_t{endSector} + 1) * (std::int64_t{endTrack} - track + 1) - sector > INT32_MAX)
        return "more than one job can count";
    if (!write) {
        for (const char c : fields.Buffer)
            if (static_cast<unsigned char>(c) < 32 || c == 127)
                return "Buffer \"" + fields.Buffer + "\" holds a control character";
        return {};
    }
    // 10737418 passes, as 200 times it is 2147483600; 10737419 gives 2147483800 and is refused.
    if (*buffer * 200 < INT32_MIN || *buffer * 200 > INT32_MAX)
        return "Buffer " + std::to_string(*buffer) + " is out of range";
    const std::optional<std::int64_t> bytes = WholeField(fields.Bytes);
    if (!bytes)
        return "'" + fields.Bytes + "' is not a valid integer value";
    if (*bytes < 1 || *bytes > 512)
        return "Bytes " + std::to_string(*bytes) + " is not from 1 to 512";
    return {};
}

} // namespace

void CheckPlannedAddresses(const TJobFields &fields, bool write)
{
    std::int32_t value[5] = {};
    const std::string *texts[] = {&fields.Track, &fields.EndTrack, &fields.Head, &fields.StartSector,
                                  &fields.EndSector};
    for (int i = 0; i < 5; ++i)
        value[i] = HexField(*texts[i]).value_or(0);
    const std::string expected = ExpectedRefusal(fields, write, value);

    std::optional<TJobPlan> plan;
    std::string refusal;
    try {
        plan = write ? PlanWriteJob(fields, {false, false}) : PlanReadJob(fields, {0, 0});
    } catch (const std::runtime_error &error) {
        refusal = error.what();
    }
    if (!plan) {
        if (!Holds(refusal, expected))
            std::fprintf(stderr, "refused with \"%s\"; wanted \"%s\"\n", refusal.c_str(), expected.c_str());
        // An empty text is found in every string, so a refusal nobody expected has to be caught by
        // the separate test for empty.
        FUZZ_CHECK(!expected.empty() && Holds(refusal, expected));
        return;
    }
    FUZZ_CHECK(expected.empty());
    const auto [track, endTrack, head, sector, endSector] = value;
    FUZZ_CHECK(plan->CurTrack == track && plan->EndTrack == endTrack && plan->HeadNo == head);
    FUZZ_CHECK(plan->CurSector == sector && plan->EndSector == endSector);
    const std::int64_t tracks = std::int64_t{endTrack} - track + 1;
    FUZZ_CHECK(plan->TrackCount == tracks);
    FUZZ_CHECK(plan->SectorsLeft == (std::int64_t{endSector} + 1) * tracks - sector);
}
