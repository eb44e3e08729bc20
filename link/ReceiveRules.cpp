/*
 * Passes a chunk on in two forms: raw to the reply text and the running job, then with line feeds
 * adjusted to the log and prompt test.
 */
#include "link/ReceiveRules.h"

void TReceiveRules::Receive(std::string_view raw, bool crlf, std::string &replyText, TReceiveTarget &target)
{
    if (raw.empty())
        return;
    if (target.AwaitsDump())
        replyText.append(raw);
    else
        replyText.clear();
    if (target.JobMode() > 0)
        target.AnswerReceived(raw);

    std::string_view chunk = raw;
    if (lineFeedAdded_ && chunk.front() == '\n')
        chunk.remove_prefix(1); // the drive's own half of the pair the log already ended
    // Set only after the test above has used the previous chunk's value: with crlf, "A\r" shows as
    // "A\r\n", then "\nB" as "B".
    lineFeedAdded_ = crlf && raw.back() == '\r';
    std::string withLineFeed;
    if (lineFeedAdded_) {
        withLineFeed.reserve(chunk.size() + 1);
        withLineFeed.append(chunk).push_back('\n');
        chunk = withLineFeed;
    }
    // A lone line feed dropped above ends here.
    if (chunk.empty())
        return;

    if (target.JobMode() == 0 || target.JobMode() == 3) // a script's answers show as on the console
        target.ShowReceived(chunk);
    if (chunk.back() == '>' && target.JobMode() > 0)
        target.Raspred();
    if (chunk.size() >= 2 && chunk[chunk.size() - 2] == '>' && target.JobMode() > 0)
        target.Raspred();
}
