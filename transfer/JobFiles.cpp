// SPDX-License-Identifier: MIT
#include "transfer/JobFiles.h"

#include "transfer/FileSync.h"
#include "transfer/HexCodec.h"

#include <cctype>
#include <cstdint>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

[[noreturn]] void Fail(const std::string &what, const std::string &name, std::error_code error)
{
    throw std::runtime_error(what + " " + name + ": " + error.message());
}

// For errno values: the generic category supplies the message text.
[[noreturn]] void Fail(const std::string &what, const std::string &name, int error)
{
    Fail(what, name, std::error_code(error, std::generic_category()));
}

} // namespace

// The moved-from object is left at -1, so exactly one object closes the file.
TTrackFile::TTrackFile(TTrackFile &&other) noexcept
    : file_(std::exchange(other.file_, -1)), name_(std::move(other.name_))
{
}

// Calls CloseFile directly because Close can throw and this is noexcept; an error in closing the
// old file is dropped.
TTrackFile &TTrackFile::operator=(TTrackFile &&other) noexcept
{
    // Without this test a self-assignment would close the file and then keep its dead number.
    if (this != &other) {
        if (file_ >= 0)
            CloseFile(file_);
        file_ = std::exchange(other.file_, -1);
        name_ = std::move(other.name_);
    }
    return *this;
}

// A destructor must not throw, so a failed close goes unheard here. Call Close first where that
// failure matters.
TTrackFile::~TTrackFile()
{
    if (file_ >= 0)
        CloseFile(file_);
}

void TTrackFile::Create(const std::string &name)
{
    Open(name, TOpenFor::Fresh, "Cannot create track file");
}

void TTrackFile::OpenExisting(const std::string &name)
{
    Open(name, TOpenFor::Existing, "Cannot open track file");
}

// Opening and emptying are separate steps: this does not call Empty, the caller does.
void TTrackFile::OpenToEmpty(const std::string &name)
{
    Open(name, TOpenFor::Keeping, "Cannot create track file");
}

void TTrackFile::Empty()
{
    if (file_ < 0)
        throw std::runtime_error("No track file is open");
    if (const std::error_code error = EmptyFile(file_))
        Fail("Cannot empty track file", name_, error);
}

// The file held before is closed first, and if that fails nothing new is opened. The members are
// set only after a successful open, so a failed one leaves the object closed.
void TTrackFile::Open(const std::string &name, TOpenFor mode, const char *failure)
{
    Close();
    std::error_code error;
    const int file = OpenFileForWriting(name, mode, error);
    if (file < 0)
        Fail(failure, name, error);
    file_ = file;
    name_ = name;
}

void TTrackFile::WriteAt(std::int64_t offset, std::string_view bytes)
{
    if (file_ < 0)
        throw std::runtime_error("No track file is open");
    if (const std::error_code error = WriteFileAt(file_, offset, bytes))
        Fail("Cannot write track file", name_, error);
}

void TTrackFile::SyncData()
{
    if (file_ < 0)
        throw std::runtime_error("No track file is open");
    if (const std::error_code error = SyncFileData(file_))
        Fail("Cannot sync track file", name_, error);
}

// Does nothing when no file is open, so it may be called twice. The number is given up before the
// result is known: after a failed close the destructor must not close it again, as it could by
// then belong to another file.
void TTrackFile::Close()
{
    if (file_ < 0)
        return;
    if (const std::error_code error = CloseFile(std::exchange(file_, -1)))
        Fail("Cannot close track file", name_, error);
}

std::string TrackFileName(std::int32_t head, std::int32_t track)
{
    return HexText(head, 2) + "_" + HexText(track, 4) + ".trk";
}

bool TrackOfFileName(const std::string &name, std::int32_t &head, std::int32_t &track)
{
    auto upper = [](std::string text) {
        for (char &c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string spelt = upper(name);
    const std::size_t bar = spelt.find('_');
    // A coarse screen that makes the offsets below valid; the comparison at the end decides. The
    // bar found cannot lie in the last four characters, which are ".TRK".
    if (spelt.size() < 8 || spelt.compare(spelt.size() - 4, 4, ".TRK") != 0 || bar == std::string::npos)
        return false;
    auto hex = [](const std::string &digits, std::uint32_t &value) {
        // Eight digits are the most that fit 32 bits, so the sum below cannot wrap.
        if (digits.empty() || digits.size() > 8)
            return false;
        value = 0;
        for (char c : digits) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
            value = value * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
        }
        return true;
    };
    std::uint32_t h = 0, t = 0;
    // A head or track past 7FFFFFFF is no job's: as a number of the program's it would be negative.
    if (!hex(spelt.substr(0, bar), h) || !hex(spelt.substr(bar + 1, spelt.size() - 4 - bar - 1), t) || h > INT32_MAX
        || t > INT32_MAX)
        return false;
    // Both are written before the last comparison, so a caller must not use them when the answer
    // is false.
    head = static_cast<std::int32_t>(h);
    track = static_cast<std::int32_t>(t);
    // Only the spelling TrackFileName gives is taken, case aside. "00_001a.trk" reads as head 0,
    // track 26 and matches; "0_1A.trk" reads the same but would be written "00_001A.trk", so it is
    // refused.
    return spelt == upper(TrackFileName(head, track));
}

std::filesystem::path PathOf(std::string_view text)
{
    // Going through u8string makes the text UTF-8 on every platform, where a plain string would be
    // read in the system's own narrow encoding. PathText is the way back.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathText(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string MapFileName(const std::string &trackFileName)
{
    return trackFileName + ".map";
}

// An empty answer means no objection, not that a file is there: a missing path and a failed status
// both give it, leaving the open that follows to report them. Links are followed, so a link to a
// regular file passes.
std::string NotAFile(const std::filesystem::path &path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error)
        return {};
    switch (status.type()) {
    case fs::file_type::regular:
    case fs::file_type::not_found:
        return {};
    case fs::file_type::directory:
        return "is a folder, not a file";
    case fs::file_type::fifo:
        return "is a FIFO (a named pipe), not a file";
    case fs::file_type::block:
    case fs::file_type::character:
        return "is a device, not a file";
    case fs::file_type::socket:
        return "is a socket, not a file";
    default:
        return "is not a regular file";
    }
}

std::string NotAMapsSize(const std::filesystem::path &path)
{
    constexpr std::uintmax_t kMostMapBytes = std::uintmax_t{1} << 30;
    std::error_code error;
    // A file of exactly 1 GiB passes, and so does one whose size cannot be told.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > kMostMapBytes ? "is larger than 1 GiB, more than any track's map" : std::string();
}

bool ReadWholeFile(const std::filesystem::path &path, std::string &bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.clear();
    if (!in)
        return false;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The size is a guess: the file may change while it is read.
    bytes.resize(error ? 0 : static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        return false;
    // Still good means the guessed size was filled, or was 0 for want of a size, so there may be
    // more to read. A file that turned out shorter has already hit its end and skips this.
    if (in) {
        char chunk[65536];
        // The last, partial chunk makes read fail with gcount above 0; it is still appended, and
        // the next pass reads nothing and ends the loop.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
            bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

std::string LoadSourceFile(const std::filesystem::path &path)
{
    if (const std::string problem = NotAFile(path); !problem.empty())
        throw std::runtime_error("The source file " + PathText(path) + " " + problem);
    std::ifstream in(path, std::ios::binary);
    // The stream carries no error code, so errno is used, with a fallback because 0 would print as
    // success.
    if (!in)
        Fail("Cannot open source file", PathText(path), errno ? errno : ENOENT);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        Fail("Cannot read source file", PathText(path), errno ? errno : EIO);
    return data;
}

void ReplaceFile(const std::string &name, std::string_view text, bool durable)
{
    // The temporary lies beside the target, so the rename does not have to cross file systems.
    // Until that rename the old file is untouched.
    const std::string temporary = name + ".tmp";
    std::error_code error;
    const int file = OpenFileForWriting(temporary, TOpenFor::Fresh, error);
    if (file < 0)
        Fail("Cannot create", temporary, error);
    const char *failed = "Cannot write";
    error = WriteFileAt(file, 0, text);
    if (!error && durable) {
        failed = "Cannot sync";
        error = SyncFileData(file);
    }
    // The close runs whatever came before, but its error is reported only when the write and sync
    // went well, so the first failure is the one named.
    if (const std::error_code closing = CloseFile(file); !error && closing) {
        failed = "Cannot write";
        error = closing;
    }
    if (error) {
        RemoveFile(temporary);
        Fail(failed, temporary, error);
    }
    if (const std::error_code moving = ReplaceName(temporary, name, durable)) {
        RemoveFile(temporary);
        Fail("Cannot replace", name, moving);
    }
    // The rename is an entry in the folder, which syncing the file's data does not cover. If this
    // raises, the new file already stands under its name.
    if (durable)
        SyncFolderNames(name);
}

void SyncFolderNames(const std::string &fileName)
{
    if (const std::error_code error = SyncFolderOf(fileName))
        Fail("Cannot sync the folder of", fileName, error);
}
