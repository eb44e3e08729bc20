#include "transfer/JobStart.h"

#include <memory>
#include <utility>

TJobPlan PlanReadJob(const TJobFields &fields, const TReadOptions &options)
{
    TJobPlan plan = PlanRead(fields);
    plan.RetryPasses = options.RetryPasses;
    plan.SkipAfter = options.SkipAfter;
    return plan;
}

TJobPlan PlanWriteJob(const TJobFields &fields, const TWriteOptions &options)
{
    TJobPlan plan = PlanWrite(fields);
    plan.VerifyWrites = options.Verify;
    plan.SkipSame = options.SkipSame;
    if (plan.VerifyWrites || plan.SkipSame)
        plan.BufferCmd = BufferDisplayCommand(fields);
    return plan;
}

TJobStart ReadJobStart(const TJobPlan &plan, TTrackSurvey survey, TExistingFiles choice)
{
    if (!survey.Any() || choice == TExistingFiles::Overwrite)
        return [plan](TJobState &job) { StartRead(job, plan); };
    if (choice != TExistingFiles::Resume || !survey.CanResume())
        return {};
    // Shared: the set-up is copied about before it runs, and the maps it takes may be large.
    auto kept = std::make_shared<TTrackSurvey>(std::move(survey));
    return [plan, kept](TJobState &job) { StartResume(job, plan, std::move(*kept)); };
}

TJobStart WriteJobStart(const TJobPlan &plan, std::string sourceData)
{
    return [plan, data = std::move(sourceData)](TJobState &job) { StartWrite(job, plan, data); };
}
