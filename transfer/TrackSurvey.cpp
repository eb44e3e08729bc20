// SPDX-License-Identifier: MIT
#include "transfer/TrackSurvey.h"

#include "transfer/HexCodec.h"
#include "transfer/JobFiles.h"
#include "transfer/JobSetup.h"
#include "transfer/TrackOutput.h"

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// The range's track that a name in the folder is the file of.
bool TrackOfName(const std::string &name, const TRangeSpan &range, std::int32_t &track)
{
    // The range takes in both its first and its last track, and a file of the other head is passed
    // over even when its track number fits.
    std::int32_t head = 0;
    return TrackOfFileName(name, head, track) && head == range.Head && track >= range.FirstTrack
           && track <= range.LastTrack;
}

std::string LayoutText(const TMapLayout &layout)
{
    return "sector " + HexText(layout.FirstSector, 3) + " of track " + HexText(layout.Track, 5) + " head "
           + HexText(layout.Head, 1);
}

// Fills in the file's map and its counts, or the reason it cannot be resumed.
void LookAt(TExistingTrack &file, const TRangeSpan &range, const fs::path &folder)
{
    // This is the layout a job over this range would give the file; the map has to match it
    // exactly, or its offsets would stand for other sectors.
    const TMapLayout layout{file.Track, range.Head, range.FirstSectorOf(file.Track)};
    const std::int64_t sectors = std::int64_t{range.EndSector} - layout.FirstSector + 1;
    const fs::path mapName = folder / MapFileName(file.FileName);
    std::error_code error;
    if (const std::string problem = NotAFile(folder / file.FileName); !problem.empty()) {
        file.Problem = "it " + problem;
        return;
    }
    if (!fs::exists(mapName, error)) {
        file.Problem = "no sector map";
        return;
    }
    // NotAMapsSize runs only when NotAFile found nothing, and its answer lands in the same
    // variable, so the branch is taken with whichever reason came first. The size is judged before
    // the whole map is read into memory.
    if (std::string problem = NotAFile(mapName); !problem.empty() || !(problem = NotAMapsSize(mapName)).empty()) {
        file.Problem = "its sector map " + problem;
        return;
    }
    std::string text;
    if (!ReadWholeFile(mapName, text)) {
        file.Problem = "its sector map cannot be read";
        return;
    }
    // Only EMapError becomes a reason shown to the user; any other exception leaves the survey
    // altogether.
    try {
        file.Map = TSectorMap::Parse(text);
    } catch (const EMapError &e) {
        file.Problem = std::string("its sector map cannot be used (") + e.what() + ")";
        return;
    }
    if (!(file.Map.Layout() == layout)) {
        // MapFirstSector stays -1 unless the start sector is the one thing that differs.
        if (file.Map.Layout().Track == layout.Track && file.Map.Layout().Head == layout.Head)
            file.MapFirstSector = file.Map.Layout().FirstSector;
        file.Problem = "its map puts " + LayoutText(file.Map.Layout()) + " at offset 0, this range "
                       + LayoutText(layout);
        return;
    }
    // A map never vouches for bytes beyond the end of its file.
    const auto size = fs::file_size(folder / file.FileName, error);
    // Only whole sectors count: a file of 1300 bytes holds 1300 / 512 = 2, so good sectors from
    // index 2 on become untried. A size that cannot be read counts as 0, and no sector stays good.
    // This changes the map in memory, not the one on disk.
    file.Map.UntryGoodFrom(error ? 0 : static_cast<std::int64_t>(size) / TSectorMap::kSectorSize);
    file.Map.Extend(sectors);
}

} // namespace

bool TTrackSurvey::CanResume() const
{
    // One file with a problem rules out resuming the whole range, and so does having no files at
    // all.
    for (const TExistingTrack &file : Files)
        if (!file.Problem.empty())
            return false;
    return Any();
}

std::string TTrackSurvey::Question() const
{
    if (CanResume())
        return std::to_string(Good) + " good, " + std::to_string(Bad) + " bad, " + std::to_string(Untried)
               + " untried sectors in the existing files of this range: Resume (read only the bad and untried), "
                 "Overwrite, or Cancel.";
    std::string problems;
    int named = 0, more = 0;
    for (const TExistingTrack &file : Files) {
        if (file.Problem.empty())
            continue;
        // Three files are spelt out and the rest only counted: with five problems the text names
        // three and ends in "and 2 more".
        if (named == 3) {
            ++more;
            continue;
        }
        problems += (named++ ? "; " : "") + file.FileName + ": " + file.Problem;
    }
    if (more > 0)
        problems += "; and " + std::to_string(more) + " more";
    return "Existing files of this range cannot be resumed (" + problems + "): Overwrite, or Cancel.";
}

TTrackSurvey SurveyTrackFiles(const TJobPlan &plan, const std::string &folder)
{
    return SurveyTrackFiles(RangeOf(plan), folder);
}

TTrackSurvey SurveyTrackFiles(const TRangeSpan &range, const std::string &folder)
{
    const fs::path where = PathOf(folder);
    // One pass over the folder, however many tracks the range spans.
    std::set<std::int32_t> tracks;
    // A folder that cannot be listed throws filesystem_error from here, which is a
    // std::runtime_error. The set drops names that give the same track twice and yields the tracks
    // in ascending order.
    for (const fs::directory_entry &entry : fs::directory_iterator(where)) {
        std::string name;
        try {
            name = PathText(entry.path().filename());
        } catch (const std::exception &) {
            continue; // a name that cannot be spelt is none of ours
        }
        std::int32_t track = 0;
        if (TrackOfName(name, range, track))
            tracks.insert(track);
    }

    TTrackSurvey survey;
    for (std::int32_t track : tracks) {
        TExistingTrack file;
        file.Track = track;
        // The name is built anew from the track number, not taken from the folder entry, so it is
        // the one the job itself will open.
        file.FileName = TrackFileName(range.Head, track);
        std::error_code error;
        if (!fs::exists(where / file.FileName, error))
            continue; // another spelling of the name, on a file system that tells case apart
        LookAt(file, range, where);
        if (file.Problem.empty()) {
            // A map may reach beyond the range's end sector, so the counts stop there: with first
            // sector 1 and end sector 18, only indexes 0 to 17 are counted.
            const std::int64_t sectors = std::int64_t{range.EndSector} - file.Map.Layout().FirstSector + 1;
            survey.Good += file.Map.Count(TSectorMap::kGood, 0, sectors);
            for (const char kind : {TSectorMap::kBad, TSectorMap::kNonTrimmed, TSectorMap::kNonScraped})
                survey.Bad += file.Map.Count(kind, 0, sectors);
            survey.Untried += file.Map.Count(TSectorMap::kUntried, 0, sectors);
        }
        // A file with a problem is kept too, since CanResume and Question look for it here; it
        // just adds nothing to the counts.
        survey.Files.push_back(std::move(file));
    }
    return survey;
}
