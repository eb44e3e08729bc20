// SPDX-License-Identifier: MIT
// A folder named in any script: Windows reads a plain std::string path in its code page, so a
// user's folder "Müller" or "ダンプ" held as UTF-8 would be missed, its track files "missing".
// The range's files there are found, read, exported and picked as anywhere else.
#include "common/ScratchFolder.h"
#include "transfer/ImageExport.h"
#include "transfer/JobFiles.h"
#include "transfer/RangeMap.h"
#include "transfer/TrackSurvey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

TEST(FolderName, TrackFilesInAFolderNamedInAnyScriptAreFoundExportedAndPicked)
{
    const TScratchFolder scratch;
    const std::string folder = PathText(std::filesystem::path(scratch.File("")) / std::filesystem::path(u8"Müller ダンプ"));
    ASSERT_TRUE(std::filesystem::create_directory(PathOf(folder)));
    const std::string track = PathText(PathOf(folder) / "00_0000.trk");
    const std::string bytes(2 * 512, '\x5A');
    {
        std::ofstream out(PathOf(track), std::ios::binary);
        out << bytes;
    }
    TSectorMap map({0, 0, 0}, 2);
    map.Set(0, TSectorMap::kGood);
    map.Set(1, TSectorMap::kGood);
    ReplaceFile(MapFileName(track), map.Format("00_0000.trk"));

    const TRangeSpan span{0, 0, 0, 0, 1};
    const TTrackSurvey survey = SurveyTrackFiles(span, folder);
    ASSERT_EQ(survey.Files.size(), 1u);
    EXPECT_EQ(survey.Good, 2);

    const std::string image = PathText(PathOf(folder) / u8"образ.img");
    const TImagePlan done = ExportImage(span, folder, image);
    EXPECT_EQ(done.Good, 2);
    std::ifstream in(PathOf(image), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes);

    EXPECT_EQ(RangeMapFromFolder(MapFileName(track)).Good(), 2);
}
