// SPDX-License-Identifier: MIT
#include "transfer/JobProgress.h"

#include "transfer/HexCodec.h"
#include "transfer/JobState.h"

#include <algorithm>

namespace {

std::string TimeLeft(std::int64_t ms)
{
    // Rounds up to whole seconds, so 1 ms still shows as 1 s; 59,001 ms becomes 60 s and goes on
    // to the minutes below.
    const std::int64_t seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return std::to_string(seconds) + " s left";
    // Rounds to the nearest minute: 89 s gives 1 min, 90 s gives 2 min. From 3,570 s on this
    // reaches 60, so the hour form takes over with "1 h 0 min left".
    const std::int64_t minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return std::to_string(minutes) + " min left";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min left";
}

} // namespace

std::string GroupedNumber(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    const std::size_t sign = value < 0 ? 1 : 0;
    std::string grouped = digits.substr(0, sign);
    for (std::size_t i = sign; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits from it to the end are a multiple of three.
        // The test against sign keeps one from leading the number: 123456 becomes "123,456", and
        // -123456 becomes "-123,456".
        if (i > sign && (digits.size() - i) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

std::string WriteCountsText(bool skipSame, bool verify, std::int64_t written, std::int64_t same, std::int64_t verified)
{
    std::string text = GroupedNumber(written) + " written";
    if (skipSame)
        text += ", " + GroupedNumber(same) + " same";
    if (verify)
        text += ", " + GroupedNumber(verified) + " verified";
    return text;
}

std::string NoGoodSectorText(std::int64_t ms)
{
    // Whole seconds, rounded down, and minutes below likewise: 59,999 ms is 59 s and 119,999 ms is
    // 1 min. A negative time counts as 0.
    const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
    return "no good sector for " + (seconds < 60 ? std::to_string(seconds) + " s" : std::to_string(seconds / 60) + " min");
}

std::string JobProgressText(bool write, std::int64_t done, std::int64_t planned, std::int64_t elapsedMs,
                            const std::string &pass)
{
    // At least 1, since the percentage below divides by it.
    planned = std::max<std::int64_t>(planned, 1);
    // Keeps the percentage from 0 to 100 and the time left from going negative, whatever count
    // comes in.
    done = std::clamp<std::int64_t>(done, 0, planned);
    std::string text = write ? "Write " : pass.empty() ? "Read " : "Read, " + pass + ": ";
    text += GroupedNumber(done) + " of " + GroupedNumber(planned) + (planned == 1 ? " sector" : " sectors");
    // What the track files will take, so that a range typed too large shows from the start; a
    // later pass reads into files already that size.
    if (!write && pass.empty())
        text += " (" + GroupedNumber(planned * 512) + " bytes)";
    // Rounded down, so 100 % shows only when the last sector is done: 9,999 of 10,000 is still 99
    // %.
    text += ", " + std::to_string(done * 100 / planned) + " %";
    // done above 0 also guards the division. With 4,500 of 10,000 done after 540,000 ms, the rest
    // takes 540,000 * 5,500 / 4,500 = 660,000 ms, "11 min left".
    if (done > 0 && done < planned)
        text += ", " + TimeLeft(elapsedMs * (planned - done) / done);
    return text;
}

std::string SectorPosition(std::int32_t track, std::int32_t head, std::int32_t sector)
{
    return "track " + HexText(track, 5) + " head " + HexText(head, 1) + " sector " + HexText(sector, 3);
}

std::string ReadPassName(std::uint8_t phase, std::int32_t retryPass, std::int32_t retryPasses)
{
    using TPhase = TJobState::TReadPhase;
    // Looked at before the phase, so a retry pass is named as such whatever phase comes with it.
    if (retryPass > 0)
        return "retry pass " + std::to_string(retryPass) + " of " + std::to_string(retryPasses);
    if (phase == static_cast<std::uint8_t>(TPhase::Trim))
        return "trimming";
    if (phase == static_cast<std::uint8_t>(TPhase::Scrape))
        return "scraping";
    // JobProgressText takes the empty name as the first pass and then adds the byte total.
    return {};
}
