// SPDX-License-Identifier: MIT
// What Start finds of a range's existing track files and maps, the question it asks, and the
// resumed job it arms from them.
#include "transfer/JobSetup.h"
#include "transfer/TrackOutput.h"
#include "transfer/TrackSurvey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

class TrackSurvey : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        dir_ = fs::path(testing::TempDir()) / ("survey-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    static void Write(const std::string &name, const std::string &bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // A track file of that many sectors and, unless statuses is empty, its map.
    static void TrackFile(const std::string &name, int sectors, TMapLayout layout, const std::string &statuses)
    {
        Write(name, std::string(std::size_t(sectors) * 512, 'x'));
        if (statuses.empty())
            return;
        TSectorMap map(layout, std::int64_t(statuses.size()));
        for (std::size_t i = 0; i < statuses.size(); ++i)
            map.Set(std::int64_t(i), statuses[i]);
        Write(MapFileName(name), map.Format(name));
    }

    fs::path previous_, dir_;
};

// Tracks 1 to 3 of head 1, sectors 5 to 7 of the first: 3 + 8 + 8 sectors.
const TJobFields kRange{"1", "3", "1", "5", "7", "512", "0"};

} // namespace

TEST_F(TrackSurvey, CountsTheRangesSectorsInTheFilesItCanResume)
{
    TrackFile("01_0001.trk", 3, {1, 1, 5}, "+-?");
    // The map is shorter than the range's track, and its last good sector lies past the end of
    // the file: that one counts as untried, and so do the sectors the map does not reach.
    TrackFile("01_0002.trk", 4, {2, 1, 0}, "+++++?");
    Write("01_0003.trk.map", "a map whose track file is gone");
    Write("01_0002.trk.map.tmp", "left by a killed job");
    TrackFile("00_0002.trk", 8, {2, 0, 0}, "");  // another head
    TrackFile("01_0004.trk", 8, {4, 1, 0}, "");  // beyond the range
    TrackFile("1_2.trk", 8, {2, 1, 0}, "");      // not a name the job gives

    const TJobPlan plan = PlanRead(kRange);
    TTrackSurvey survey = SurveyTrackFiles(plan);
    ASSERT_EQ(survey.Files.size(), 2u);
    EXPECT_EQ(survey.Files[0].FileName, "01_0001.trk");
    EXPECT_EQ(survey.Files[1].FileName, "01_0002.trk");
    EXPECT_TRUE(survey.CanResume());
    EXPECT_EQ(survey.Good, 5);
    EXPECT_EQ(survey.Bad, 1);
    EXPECT_EQ(survey.Untried, 5);
    EXPECT_EQ(survey.Question(), "5 good, 1 bad, 5 untried sectors in the existing files of this range: "
                                 "Resume (read only the bad and untried), Overwrite, or Cancel.");

    TJobState job;
    StartResume(job, plan, std::move(survey));
    EXPECT_EQ(job.JobMode, 1);
    EXPECT_EQ(job.JobStep, 1);
    EXPECT_EQ(job.SectorsLeft, 19 - 5) << "only what is not good yet";
    EXPECT_EQ(job.CurTrack, 1);
    EXPECT_EQ(job.CurSector, 6) << "the first sector to read";
    EXPECT_EQ(job.TrackWriter.FileName(), "01_0001.trk");
    EndJob(job);
    EXPECT_EQ(fs::file_size("01_0001.trk"), 3 * 512u) << "a resumed file keeps its bytes";
}

TEST_F(TrackSurvey, NamesWhatStandsAgainstResuming)
{
    TrackFile("01_0001.trk", 3, {1, 1, 5}, "");
    TrackFile("01_0002.trk", 8, {2, 1, 0}, "");
    Write("01_0002.trk.map", "# no map at all\n");
    TrackFile("01_0003.trk", 8, {3, 1, 5}, "++++++++"); // laid out from sector 5, the range from 0
    TrackFile("01_0004.trk", 8, {4, 1, 0}, "");

    TTrackSurvey survey = SurveyTrackFiles(PlanRead({"1", "4", "1", "5", "7", "512", "0"}));
    EXPECT_EQ(survey.Files.size(), 4u);
    EXPECT_FALSE(survey.CanResume());
    EXPECT_EQ(survey.Question(),
              "Existing files of this range cannot be resumed (01_0001.trk: no sector map; "
              "01_0002.trk: its sector map cannot be used (no status line); "
              "01_0003.trk: its map puts sector 005 of track 00003 head 1 at offset 0, this range sector 000 of "
              "track 00003 head 1; and 1 more): Overwrite, or Cancel.");
    TJobState job;
    EXPECT_THROW(StartResume(job, PlanRead(kRange), std::move(survey)), ESetupError);
    EXPECT_EQ(job.JobMode, 0);
}

TEST_F(TrackSurvey, AMapLargerThanAnyTracksIsNotRead)
{
    // Unwritten, so the disk holds none of it; read whole, it would hold Start up for minutes.
    TrackFile("01_0001.trk", 3, {1, 1, 5}, "+-?");
    fs::resize_file(MapFileName("01_0001.trk"), std::uintmax_t{5} << 30);
    const TTrackSurvey survey = SurveyTrackFiles(PlanRead(kRange));
    ASSERT_EQ(survey.Files.size(), 1u);
    EXPECT_EQ(survey.Files[0].Problem, "its sector map is larger than 1 GiB, more than any track's map");
}

TEST_F(TrackSurvey, LooksAtTheFolderOnceHoweverManyTracksTheRangeSpans)
{
    // 2^31 - 1 tracks of one sector: a look per track would never end.
    TrackFile("00_7FFFFFFE.trk", 1, {0x7FFFFFFE, 0, 0}, "-");
    const TTrackSurvey survey = SurveyTrackFiles(PlanRead({"0", "7FFFFFFE", "0", "0", "0", "512", "0"}));
    ASSERT_EQ(survey.Files.size(), 1u);
    EXPECT_EQ(survey.Files[0].Track, 0x7FFFFFFE);
    EXPECT_EQ(survey.Bad, 1);
    EXPECT_TRUE(SurveyTrackFiles(PlanRead({"0", "0", "0", "0", "0", "512", "0"})).Files.empty());
}
