// SPDX-License-Identifier: MIT
#include "transfer/WriteQuestion.h"

#include "transfer/HexCodec.h"
#include "transfer/JobProgress.h"

// Words the question from the plan's current position, its end and its write options, changing
// nothing in the plan. The range it names must match the order in which WriteStep walks the
// sectors.
std::string WriteQuestion(const TJobPlan &plan, const std::string &sourceName, std::uint64_t sourceSize,
                          bool loadedBefore)
{
    const std::string head = "head " + HexText(plan.HeadNo, 1);
    std::string text = "Write " + GroupedNumber(plan.SectorsLeft) + (plan.SectorsLeft == 1 ? " sector" : " sectors")
                       + " to the drive, overwriting what they hold?\n\n";
    if (plan.CurTrack == plan.EndTrack) {
        text += "Track " + HexText(plan.CurTrack, 5) + ", " + head + ", sectors " + HexText(plan.CurSector, 3)
                + " to " + HexText(plan.EndSector, 3) + ".";
    } else {
        // Only the first track starts at CurSector; NextSector goes back to sector 0 once past
        // EndSector. From sector 010 to 020, the first track gets 010 to 020 and each later one
        // 000 to 020.
        text += "Tracks " + HexText(plan.CurTrack, 5) + " to " + HexText(plan.EndTrack, 5) + ", " + head
                + ": sectors " + HexText(plan.CurSector, 3) + " to " + HexText(plan.EndSector, 3) + " of track "
                + HexText(plan.CurTrack, 5) + ", then sectors 000 to " + HexText(plan.EndSector, 3)
                + " of each later track.";
    }
    text += std::string("\n\nSource file") + (loadedBefore ? ", loaded before (no file was chosen now): " : ": ")
            + sourceName + ", " + GroupedNumber(static_cast<std::int64_t>(sourceSize)) + " bytes.";
    if (plan.SkipSame)
        text += "\n\nEach sector is read first and left as it is when it already holds the source bytes.";
    // Independent of SkipSame: with both on, both paragraphs appear.
    if (plan.VerifyWrites)
        text += "\n\nEach sector is read back and compared once it is written; a difference stops the job.";
    return text;
}
