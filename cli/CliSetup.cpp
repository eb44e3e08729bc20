#include "cli/CliSetup.h"

#include "console/TrackFileLock.h"
#include "transfer/CommandScript.h"
#include "transfer/JobFiles.h"
#include "transfer/JobSteps.h"
#include "transfer/TrackSurvey.h"
#include "transfer/WriteQuestion.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <utility>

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
        const QString dir = QString::fromStdString(args.Dir);
        // A mistyped folder must not have the range's files land elsewhere.
        const QFileInfo info(dir);
        if (info.exists() && !info.isDir())
            throw std::runtime_error("--dir " + args.Dir + " is a file, not a folder");
        if (!info.isDir())
            throw std::runtime_error("The folder " + args.Dir + " does not exist");
        if (!QDir::setCurrent(dir))
            throw std::runtime_error("The folder " + args.Dir + " cannot be entered");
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
    const QString path = QFileInfo(QString::fromStdString(args.Source)).absoluteFilePath();
    std::string data = LoadSourceFile(std::filesystem::path(path.toStdU16String()));
    CheckSourceData(setup.Plan, data.size());
    if (!args.Yes)
        throw ECliQuestion(WriteQuestion(setup.Plan, QDir::toNativeSeparators(path).toStdString(), data.size(), false),
                           "--yes writes it; nothing was sent");
    setup.Start = WriteJobStart(setup.Plan, std::move(data));
    return setup;
}

TCliSetup SendSetup(const TCliArgs &args)
{
    TCliSetup setup;
    setup.Mode = JobModes::kScript;
    if (args.Script.empty()) {
        for (const std::string &line : args.Lines)
            setup.Script.push_back({line, false, 0});
        return setup;
    }
    const QString path = QFileInfo(QString::fromStdString(args.Script)).absoluteFilePath();
    setup.ScriptFile = QDir::toNativeSeparators(path).toStdString();
    setup.Script = LoadScript(std::filesystem::path(path.toStdU16String()), setup.ScriptFile);
    return setup;
}
