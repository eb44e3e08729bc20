// SPDX-License-Identifier: MIT
// A folder where a file should be is refused before it is read, naming the path and what it is,
// by every reader of a file the user points at or a folder holds.
#include "transfer/CommandScript.h"
#include "transfer/JobFiles.h"
#include "transfer/TrackSurvey.h"

#include "FileKindCases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

// Gives the file-kind tests a folder with a random suffix that lasts as long as its object, and
// puts something that is no regular file in front of each reader in turn. RefusalOf turns a
// reader's exception into text to compare, and ExpectEveryReaderRefuses moves the odd entry
// through the roles of source file, script, sector map and track file.
TFileKindFolder::TFileKindFolder()
    : path(std::filesystem::path(testing::TempDir()) / ("kinds-" + std::to_string(std::random_device{}())))
{
    std::filesystem::create_directories(path);
}

TFileKindFolder::~TFileKindFolder()
{
    // The overload with an error code does not throw, which matters here because an exception
    // leaving a destructor ends the program.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string RefusalOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const std::exception &error) {
        return error.what();
    }
    return "(read)";
}

// Uses odd up: it is renamed into the folder, so a caller's own checks on that path must come
// first.
void ExpectEveryReaderRefuses(const TFileKindFolder &folder, const std::filesystem::path &odd, const std::string &kind)
{
    EXPECT_EQ(RefusalOf([&] { LoadSourceFile(odd); }), "The source file " + odd.string() + " " + kind);
    EXPECT_EQ(RefusalOf([&] { LoadScript(odd, "shown.txt"); }), "The script shown.txt " + kind);

    // A track file's map, and the track file itself.
    const TRangeSpan range{0, 1, 0, 0, 3};
    std::ofstream(folder.path / "00_0000.trk", std::ios::binary) << std::string(512, 'x');
    std::filesystem::rename(odd, folder.path / "00_0000.trk.map");
    const TTrackSurvey survey = SurveyTrackFiles(range, folder.path.string());
    ASSERT_EQ(survey.Files.size(), 1u);
    EXPECT_EQ(survey.Files[0].Problem, "its sector map " + kind);
    EXPECT_FALSE(survey.CanResume());
    EXPECT_NE(survey.Question().find("00_0000.trk: its sector map " + kind), std::string::npos) << survey.Question();
    // Without this the second survey would list two files and the count of one would fail.
    std::filesystem::remove(folder.path / "00_0000.trk");
    std::filesystem::rename(folder.path / "00_0000.trk.map", folder.path / "00_0001.trk");
    // The map beside it is unusable too, but the problem reported must still be the track file's
    // own kind.
    std::ofstream(folder.path / "00_0001.trk.map") << "# no map of ours\n";
    const TTrackSurvey track = SurveyTrackFiles(range, folder.path.string());
    ASSERT_EQ(track.Files.size(), 1u);
    EXPECT_EQ(track.Files[0].Problem, "it " + kind);
}

TEST(FileKind, AFolderIsRefusedNamingItsPath)
{
    const TFileKindFolder folder;
    const std::filesystem::path odd = folder.path / "odd";
    std::filesystem::create_directory(odd);
    EXPECT_EQ(NotAFile(odd), "is a folder, not a file");
    EXPECT_EQ(NotAFile(folder.path / "missing"), "") << "a missing file is the open's to name";
    ExpectEveryReaderRefuses(folder, odd, "is a folder, not a file");
}
