// SPDX-License-Identifier: MIT
#include "console/ReceiveRules.h"

#include "transfer/JobSteps.h"

namespace {

void Keep(std::string_view body, std::string &replyText, TReceiveTarget &target)
{
    if (target.AwaitsDump())
        replyText.append(body);
    else
        replyText.clear();
}

} // namespace

void TReceiveRules::Receive(std::string_view raw, bool crlf, std::string &replyText, TReceiveTarget &target)
{
    if (raw.empty())
        return;
    std::string_view chunk = raw;
    if (lineFeedAdded_ && chunk.front() == '\n')
        chunk.remove_prefix(1); // the drive's own half of the pair the log already ended
    lineFeedAdded_ = crlf && raw.back() == '\r';
    std::string withLineFeed;
    if (lineFeedAdded_) {
        withLineFeed.reserve(chunk.size() + 1);
        withLineFeed.append(chunk).push_back('\n');
        chunk = withLineFeed;
    }
    if (!chunk.empty() && (target.JobMode() == JobModes::kIdle || target.JobMode() == JobModes::kScript)) // a script's answers show as on the console
        target.ShowReceived(chunk);

    if (target.JobMode() == JobModes::kIdle) {
        replyText.clear();
        return;
    }
    TDriveAnswer &answer = target.Answer();
    if (!answer.Checked()) {
        Keep(answer.Feed(raw).Body, replyText, target);
        if (!chunk.empty() && chunk.back() == '>' && target.JobMode() > JobModes::kIdle)
            target.Raspred();
        if (chunk.size() >= 2 && chunk[chunk.size() - 2] == '>' && target.JobMode() > JobModes::kIdle)
            target.Raspred();
        return;
    }
    // A drive found not to echo at this chunk's first prompt leaves the rest of it unchecked,
    // and no prompt in it is looked for again.
    for (std::string_view rest = raw; !rest.empty() && target.JobMode() > JobModes::kIdle;) {
        const TDriveAnswer::TStep step = answer.Feed(rest);
        Keep(step.Body, replyText, target);
        rest.remove_prefix(step.Used);
        if (step.End == TDriveAnswer::TEnd::Prompt)
            target.Raspred();
        else if (step.End == TDriveAnswer::TEnd::Stray)
            target.StrayPrompt();
    }
}
