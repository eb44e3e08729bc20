// SPDX-License-Identifier: MIT
// Paths as Linux spells them: bytes, not always UTF-8. A folder whose name is Latin-1 is found
// and named as it is; a control character in a path is spelled out, never sent to the terminal.
#include "CliProcess.h"

#include "DiskFixture.h"

#include <QDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Spawns the command-line program with raw byte arguments against a simulated drive and checks its
// exit status, its standard error and the track file it leaves. RunRaw waits for the child to end
// before it reads back the file that took the child's standard error. The test reads into a
// Latin-1 folder first, then names two folders that do not exist; one drive and one error file
// serve these runs in turn.
extern char **environ;

namespace {

constexpr int kTracks = 4, kHeads = 2, kSectors = 8;

struct TRawResult {
    int exitCode = -1;
    std::string err;
};

// korvane-cli with its arguments as bytes: QProcess would pass them as UTF-8 text.
TRawResult RunRaw(const std::vector<std::string> &args, const std::string &errFile)
{
    const std::string program = CliPath().toStdString();
    // The array borrows the strings' own storage, so program and args must outlive the spawn.
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Truncated at each run, so a shorter message leaves no tail of the one before.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    TRawResult result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal reports -1, the same as one that never started.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errFile, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

class CliPaths : public TDiskFixture {
protected:
    CliPaths() : TDiskFixture(kTracks, kHeads, kSectors, 2024) {}
};

} // namespace

TEST_F(CliPaths, AFolderThatIsNotUtf8IsUsedAndNamedAsItIs)
{
    const std::string root = work_.path().toStdString();
    // E9 alone is é in Latin-1 but an incomplete sequence in UTF-8.
    const std::string latin1 = root + "/caf\xE9";
    ASSERT_TRUE(std::filesystem::create_directory(latin1));
    // Qt cannot spell the name to remove it with the case's folder.
    struct TRemove {
        std::string path;
        ~TRemove()
        {
            // The overload with an error code keeps a failed removal from throwing out of the
            // destructor.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } const remove{latin1};
    const std::string err = root + "/err.txt";
    const QStringList drive = DriveArgs();
    SimDrive sim(drive);
    const std::string port = sim.portPath().toStdString();

    const TRawResult read = RunRaw({"read", "--port", port, "--dir", latin1, "--from", "0,1,0", "--to", "0,7"}, err);
    EXPECT_EQ(read.exitCode, 0) << read.err;
    std::ifstream track(latin1 + "/01_0000.trk", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(track)), std::istreambuf_iterator<char>());
    // Head 1 of track 0, sectors 0 to 7: 8 × 512 = 4,096 bytes.
    EXPECT_EQ(QByteArray::fromStdString(bytes), Sectors(0, 1, 0, kSectors));

    // In the second case dir holds the real escape byte, while says holds the four characters
    // \x1B.
    struct Case {
        std::string dir, says;
    } const cases[] = {
        {latin1 + "/gone", "The folder " + latin1 + "/gone does not exist"},
        {root + "/red\x1B[31m", "The folder " + root + "/red\\x1B[31m does not exist"},
    };
    for (const Case &c : cases) {
        const TRawResult refused = RunRaw({"read", "--port", port, "--dir", c.dir, "--from", "0,1,0", "--to", "0,7"}, err);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find('\x1B'), std::string::npos) << "no escape reaches the terminal";
    }
}
