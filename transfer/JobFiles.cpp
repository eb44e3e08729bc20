#include "transfer/JobFiles.h"

#include "transfer/HexCodec.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

[[noreturn]] void Fail(const std::string &what, const std::string &name, int error)
{
    throw std::runtime_error(what + " " + name + ": " + std::strerror(error));
}

} // namespace

TTrackFile::TTrackFile(TTrackFile &&other) noexcept
    : file_(std::exchange(other.file_, nullptr)), name_(std::move(other.name_))
{
}

TTrackFile &TTrackFile::operator=(TTrackFile &&other) noexcept
{
    if (this != &other) {
        if (file_)
            std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        name_ = std::move(other.name_);
    }
    return *this;
}

TTrackFile::~TTrackFile()
{
    if (file_)
        std::fclose(file_);
}

void TTrackFile::Create(const std::string &name)
{
    Open(name, "wb", "Cannot create track file");
}

void TTrackFile::OpenExisting(const std::string &name)
{
    Open(name, "r+b", "Cannot open track file");
}

void TTrackFile::Open(const std::string &name, const char *mode, const char *failure)
{
    Close();
    std::FILE *file = std::fopen(name.c_str(), mode);
    if (!file)
        Fail(failure, name, errno);
    file_ = file;
    name_ = name;
}

void TTrackFile::WriteAt(std::int64_t offset, std::string_view bytes)
{
    if (!file_)
        throw std::runtime_error("No track file is open");
    // fseek takes a long, which is 32 bits on Windows.
    if (offset < 0 || offset > std::numeric_limits<long>::max())
        Fail("Cannot write track file", name_, EFBIG);
    errno = 0;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0
        || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()
        || std::fflush(file_) != 0)
        Fail("Cannot write track file", name_, errno ? errno : EIO);
}

void TTrackFile::Close()
{
    if (!file_)
        return;
    std::FILE *file = std::exchange(file_, nullptr);
    if (std::fclose(file) != 0)
        Fail("Cannot close track file", name_, errno);
}

std::string TrackFileName(std::int32_t head, std::int32_t track)
{
    return HexText(head, 2) + "_" + HexText(track, 4) + ".trk";
}

std::string MapFileName(const std::string &trackFileName)
{
    return trackFileName + ".map";
}

std::string LoadSourceFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("Cannot open source file", path.string(), errno ? errno : ENOENT);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        Fail("Cannot read source file", path.string(), errno ? errno : EIO);
    return data;
}

void ReplaceFile(const std::string &name, std::string_view text)
{
    const std::string temporary = name + ".tmp";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        Fail("Cannot create", temporary, errno);
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    const int error = errno ? errno : EIO;
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        Fail("Cannot write", temporary, written ? errno : error);
    }
    // std::filesystem::rename replaces an existing file on Windows as it does here.
    std::error_code failed;
    std::filesystem::rename(temporary, name, failed);
    if (failed) {
        std::remove(temporary.c_str());
        throw std::runtime_error("Cannot replace " + name + ": " + failed.message());
    }
}
