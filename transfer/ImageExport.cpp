// SPDX-License-Identifier: MIT
#include "transfer/ImageExport.h"

#include "transfer/HexCodec.h"
#include "transfer/JobFiles.h"
#include "transfer/TrackSurvey.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Every track file of the range with its map, as a Resume would take them; raises naming the
// first that is missing or cannot be used.
TTrackSurvey SurveyRange(const TRangeSpan &span, const std::string &folder)
{
    // An empty range is refused here, before the folder is looked at, rather than exported as an
    // image of no bytes.
    if (span.Tracks() == 0 || span.Sectors() == 0)
        throw std::runtime_error("The range holds no sector");
    TTrackSurvey survey = SurveyTrackFiles(span, folder);
    // Walks the range and the survey in step, which relies on the survey listing its files by
    // rising track. With tracks 5 to 7 and files for 5 and 7 only, track 6 meets Files[1], whose
    // track is 7, and is named as missing.
    std::size_t next = 0;
    for (std::int32_t track = span.FirstTrack; track <= span.LastTrack; ++track, ++next)
        if (next >= survey.Files.size() || survey.Files[next].Track != track)
            throw std::runtime_error("The track file " + TrackFileName(span.Head, track) + " of track "
                                     + HexText(track, 5) + " head " + HexText(span.Head, 1) + " is missing");
    for (const TExistingTrack &file : survey.Files) {
        // Tested ahead of Problem so that a map laid out from another start sector gets the
        // message naming both sectors.
        if (file.MapFirstSector >= 0)
            throw std::runtime_error("The track file " + file.FileName + " was read from sector "
                                     + HexText(file.MapFirstSector, 3) + ", not from sector "
                                     + HexText(span.FirstSectorOf(file.Track), 3) + " as the range starts");
        if (!file.Problem.empty())
            throw std::runtime_error("The track file " + file.FileName + " cannot be exported: " + file.Problem);
    }
    return survey;
}

TImagePlan PlanOf(const TRangeSpan &span, const TTrackSurvey &survey)
{
    TImagePlan plan;
    plan.Span = span;
    plan.Bytes = span.Sectors() * TSectorMap::kSectorSize;
    plan.Good = survey.Good;
    plan.Bad = survey.Bad;
    plan.Untried = survey.Untried;
    return plan;
}

} // namespace

TImagePlan PlanImage(const TRangeSpan &span, const std::string &folder)
{
    // The same survey ExportImage makes, so both refuse a range for the same reasons; nothing is
    // written here.
    return PlanOf(span, SurveyRange(span, folder));
}

void RefuseImageOverRange(const TRangeSpan &span, const std::string &folder, const std::string &imagePath)
{
    const fs::path image = PathOf(imagePath);
    fs::path imageMap = image;
    imageMap += ".map";
    for (std::int32_t track = span.FirstTrack; track <= span.LastTrack; ++track) {
        const std::string trackFile = TrackFileName(span.Head, track);
        for (const fs::path &source : {PathOf(folder) / PathOf(trackFile), PathOf(folder) / PathOf(MapFileName(trackFile))})
            for (const fs::path &target : {image, imageMap}) {
                // equivalent compares the files themselves and not their spelling, so a link or
                // another path to the same file is caught. An error, as when a file does not exist
                // yet, counts as not the same.
                std::error_code error;
                if (fs::equivalent(source, target, error) && !error)
                    throw std::runtime_error(PathText(target.filename()) + " is " + PathText(source.filename())
                                             + " of the range itself; the image needs a file of its own");
            }
    }
}

TImagePlan ExportImage(const TRangeSpan &span, const std::string &folder, const std::string &imagePath)
{
    const TTrackSurvey survey = SurveyRange(span, folder);
    // Must come before the ReplaceFile calls below, which would otherwise put the image in place
    // of a source file.
    RefuseImageOverRange(span, folder, imagePath);
    std::string image;
    image.reserve(static_cast<std::size_t>(span.Sectors() * TSectorMap::kSectorSize));
    TSectorMap whole({span.FirstTrack, span.Head, span.FirstSector}, span.Sectors());
    std::int64_t at = 0;
    for (const TExistingTrack &file : survey.Files) {
        // EndSector is inclusive, hence the + 1. Only the first track starts at the range's first
        // sector, the others at 0: a range from sector 3 to 17 takes 15 sectors of its first track
        // and 18 of each later one.
        const std::int64_t sectors = std::int64_t{span.EndSector} - span.FirstSectorOf(file.Track) + 1;
        if (const std::string problem = NotAFile(PathOf(folder) / file.FileName); !problem.empty())
            throw std::runtime_error("The track file " + file.FileName + " " + problem);
        std::ifstream in(PathOf(folder) / file.FileName, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The iterators read the buffer directly and leave the stream's state alone; a file that
        // could not be opened shows here as a failure without end of file.
        if (!in && !in.eof())
            throw std::runtime_error("The track file " + file.FileName + " cannot be read");
        // Pads a short file with zeros and cuts a longer one, so that the next track starts at its
        // own offset in the image.
        bytes.resize(static_cast<std::size_t>(sectors * TSectorMap::kSectorSize), '\0');
        image += bytes;
        // A track's map counts from the first sector taken of that track, the image's map from the
        // start of the range; at is the difference.
        for (std::int64_t index = 0; index < sectors; ++index)
            whole.Set(at + index, file.Map.Status(index));
        at += sectors;
    }
    // The map in ddrescue's format, its header naming the image and the range instead of a track file.
    std::string text = whole.Format(PathText(PathOf(imagePath).filename()));
    // Format's own header, up to this line, is replaced by one describing the image. Were the line
    // absent, substr would throw before either file is replaced.
    const std::size_t body = text.find("# current_pos");
    text = "# Mapfile. Created by Korvane\n# Image: " + PathText(PathOf(imagePath).filename()).substr(0, 80)
           + "\n# Tracks " + HexText(span.FirstTrack, 5) + " to " + HexText(span.LastTrack, 5) + " head "
           + HexText(span.Head, 1) + ", sectors " + HexText(span.FirstSector, 3) + " to " + HexText(span.EndSector, 3)
           + " of the first, 000 to " + HexText(span.EndSector, 3) + " of the others, laid end to end\n"
           + text.substr(body);
    // Image and map text are both complete by now, so a failure while reading the tracks leaves
    // any earlier image and map as they were.
    ReplaceFile(imagePath, image);
    ReplaceFile(imagePath + ".map", text);
    return PlanOf(span, survey);
}
