// SPDX-License-Identifier: MIT
#include "cli/CliSetup.h"

#include "cli/CliPaths.h"

#include "console/TrackFileLock.h"
#include "transfer/CommandScript.h"
#include "transfer/JobFiles.h"
#include "transfer/JobSteps.h"
#include "transfer/TrackSurvey.h"
#include "transfer/WriteQuestion.h"

#include <filesystem>
#include <utility>

// Turns the command line's options into the set-up a run arms: a read, a write or a list of script
// lines. A read and a write take these fields into a plan, then check the files they touch; a
// script is only loaded. A failed check, or a question the options leave unanswered, leaves by an
// exception, so the caller gets a TCliSetup only when nothing refused. A read also changes the
// process's working folder, and relative paths used later resolve against the new one.
TJobFields CliFields(const TCliArgs &args)
{
    return {args.Track, args.EndTrack, args.Head, args.StartSector, args.EndSector, args.Bytes, args.Buffer};
}

TCliSetup ReadSetup(const TCliArgs &args)
{
    TCliSetup setup;
    setup.Mode = JobModes::kRead;
    setup.BytesText = "512";
    setup.Plan = PlanReadJob(CliFields(args), {args.Retries, args.SkipAfter});
    if (!args.Dir.empty()) {
        const std::filesystem::path dir = ArgumentPath(args.Dir);
        // A mistyped folder must not have the range's files land elsewhere.
        std::error_code error;
        // A look-up that fails for another reason than a missing path gives a kind that is neither
        // not_found nor directory. The test of error keeps such a path from being called a file,
        // and the next test refuses it.
        const auto kind = std::filesystem::status(dir, error).type();
        if (kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::directory && !error)
            throw std::runtime_error("--dir " + args.Dir + " is a file, not a folder");
        if (kind != std::filesystem::file_type::directory)
            throw std::runtime_error("The folder " + args.Dir + " does not exist");
        // Entered before the survey, which gets no folder: it looks for the track files where the
        // process stands.
        std::filesystem::current_path(dir, error);
        if (error)
            throw std::runtime_error("The folder " + args.Dir + " cannot be entered: " + error.message());
    }
    TTrackSurvey survey = SurveyTrackFiles(setup.Plan);
    CheckTrackFilesFree(survey);
    CheckTrackFilesBeforeRead(setup.Plan, survey);
    const std::string nothingSent = "; nothing was sent";
    if (survey.Any() && !args.Resume && !args.Overwrite)
        throw ECliQuestion(survey.Question(),
                           (survey.CanResume() ? "--resume reads only the bad and untried sectors, --overwrite"
                                               : "--overwrite")
                               + std::string(" reads the whole range again") + nothingSent);
    if (survey.Any() && args.Resume && !survey.CanResume())
        throw ECliQuestion(survey.Question(),
                           "--resume cannot go on with these files; --overwrite reads the whole range again"
                               + nothingSent);
    // With both options set, Resume decides. With no files found and neither option given, the
    // start is made as Overwrite. The survey is moved from here, so its questions had to be asked
    // above.
    setup.Start = ReadJobStart(setup.Plan, std::move(survey),
                               args.Resume ? TExistingFiles::Resume : TExistingFiles::Overwrite);
    return setup;
}

TCliSetup WriteSetup(const TCliArgs &args)
{
    TCliSetup setup;
    setup.Mode = JobModes::kWrite;
    setup.BytesText = args.Bytes;
    setup.Plan = PlanWriteJob(CliFields(args), {args.Verify, args.SkipSame});
    std::error_code ignored;
    const std::filesystem::path path = std::filesystem::absolute(ArgumentPath(args.Source), ignored).lexically_normal();
    std::string data = LoadSourceFile(path);
    CheckSourceData(setup.Plan, data.size());
    // Asked only after the source has been loaded and its size checked against the plan, so a
    // source that is refused fails before any question.
    if (!args.Yes)
        throw ECliQuestion(WriteQuestion(setup.Plan, ShownPath(path), data.size(), false),
                           "--yes writes it; nothing was sent");
    setup.Start = WriteJobStart(setup.Plan, std::move(data));
    return setup;
}

TCliSetup SendSetup(const TCliArgs &args)
{
    TCliSetup setup;
    setup.Mode = JobModes::kScript;
    // Lines given on the command line count only when no script file is named.
    if (args.Script.empty()) {
        for (const std::string &line : args.Lines)
            setup.Script.push_back({line, false, 0});
        return setup;
    }
    setup.ScriptFile = ShownPath(ArgumentPath(args.Script));
    std::error_code ignored;
    setup.Script = LoadScript(std::filesystem::absolute(ArgumentPath(args.Script), ignored).lexically_normal(), setup.ScriptFile);
    return setup;
}
