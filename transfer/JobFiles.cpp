#include "transfer/JobFiles.h"

#include "transfer/HexCodec.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

[[noreturn]] void Fail(const std::string &what, const std::string &name, int error)
{
    throw std::runtime_error(what + " " + name + ": " + std::strerror(error));
}

} // namespace

TTrackFile::TTrackFile(TTrackFile &&other) noexcept
    : file_(std::exchange(other.file_, nullptr)), name_(std::move(other.name_)),
      written_(std::exchange(other.written_, 0))
{
}

TTrackFile &TTrackFile::operator=(TTrackFile &&other) noexcept
{
    if (this != &other) {
        if (file_)
            std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        name_ = std::move(other.name_);
        written_ = std::exchange(other.written_, 0);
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
    Close();
    std::FILE *file = std::fopen(name.c_str(), "wb");
    if (!file)
        Fail("Cannot create track file", name, errno);
    file_ = file;
    name_ = name;
    written_ = 0;
}

void TTrackFile::Append(std::string_view bytes)
{
    if (!file_)
        throw std::runtime_error("No track file is open");
    errno = 0;
    if (std::fseek(file_, written_, SEEK_SET) != 0
        || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()
        || std::fflush(file_) != 0)
        Fail("Cannot write track file", name_, errno ? errno : EIO);
    written_ += static_cast<long>(bytes.size());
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
