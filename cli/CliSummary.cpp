// SPDX-License-Identifier: MIT
#include "cli/CliSummary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// How the job ended, in the end box's words: an error is a failure, a job cut short a stop.
const char *Ended(const std::string &mode, const TCliOutcome &outcome)
{
    // Tested first, so a job that was interrupted and also shows an error counts as failed.
    if (!outcome.Error.empty())
        return "failed";
    // A read or write that ended with sectors left counts as stopped even if nobody interrupted
    // it. A send has no sectors, so that figure is not asked.
    if (outcome.Interrupted || outcome.ExitStatus == 130 || (mode != "send" && outcome.Job.SectorsLeft != 0))
        return "stopped";
    return "finished";
}

} // namespace

std::string SummaryJson(const std::string &mode, const TCliOutcome &outcome)
{
    const TJobView &job = outcome.Job;
    // The error key is present in both objects, null when nothing went wrong, so a reader need not
    // test for it.
    const QJsonValue error
        = outcome.Error.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(outcome.Error));
    // A script's error names the line it stopped at.
    if (mode == "send")
        return QJsonDocument(QJsonObject{{"mode", "send"},
                                         {"lines_planned", static_cast<qint64>(outcome.Planned)},
                                         {"seconds", outcome.Seconds},
                                         {"stopped", outcome.Interrupted},
                                         {"ended", Ended(mode, outcome)},
                                         {"exit_status", outcome.ExitStatus},
                                         {"error", error}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    const bool write = mode == "write";
    // A write's SectorsWritten takes in the sectors found the same: 100 with 30 the same gives
    // sectors_written 70 and sectors_same 30. Figures that belong to the other mode are put out as
    // 0, so a read and a write have the same keys. The casts to qint64 matter where std::int64_t
    // is long, for which QJsonValue's constructors are ambiguous.
    QJsonObject summary{
        {"mode", QString::fromStdString(mode)},
        {"sectors_planned", static_cast<qint64>(outcome.Planned)},
        {"sectors_stored", write ? 0 : job.SectorsStored},
        {"sectors_good", static_cast<qint64>(outcome.Good)},
        {"sectors_bad", static_cast<qint64>(outcome.Bad)},
        {"sectors_untried", static_cast<qint64>(outcome.Untried)},
        {"sectors_written", write ? job.SectorsWritten - job.SectorsSame : 0},
        {"sectors_same", write ? job.SectorsSame : 0},
        {"sectors_verified", write ? job.SectorsVerified : 0},
        {"seconds", outcome.Seconds},
        {"stopped", outcome.Interrupted},
        {"ended", Ended(mode, outcome)},
        {"exit_status", outcome.ExitStatus},
        {"error", error},
    };
    return QJsonDocument(summary).toJson(QJsonDocument::Compact).toStdString();
}
