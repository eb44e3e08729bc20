#pragma once
// The files a job touches: the track file a read job fills and the sector map beside it, and the
// source file a write job sends.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// The output file of one track. Each write reaches the OS before it returns, so a sector
// that has been logged as stored survives even a killed process. A read job writes it on its
// track writer's thread (TrackWriter.h).
class TTrackFile {
public:
    TTrackFile() = default;
    TTrackFile(TTrackFile &&other) noexcept;
    TTrackFile &operator=(TTrackFile &&other) noexcept;
    TTrackFile(const TTrackFile &) = delete;
    TTrackFile &operator=(const TTrackFile &) = delete;
    ~TTrackFile();

    // Creates (or empties) the file; raises std::runtime_error naming the file and the reason.
    void Create(const std::string &name);
    // Opens an existing file for writing, keeping its content; raises as Create does.
    void OpenExisting(const std::string &name);
    // Writes the bytes at that offset and flushes them; a gap before it reads as zero bytes.
    // Raises on failure; a retry at the same offset neither doubles nor shifts data.
    void WriteAt(std::int64_t offset, std::string_view bytes);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string &Name() const { return name_; }

private:
    void Open(const std::string &name, const char *mode, const char *failure);
    std::FILE *file_ = nullptr;
    std::string name_;
};

// "<head, 2 hex digits>_<track, 4 hex digits>.trk", more digits when the value needs them.
std::string TrackFileName(std::int32_t head, std::int32_t track);
// The sector map beside a track file: "<track file>.map".
std::string MapFileName(const std::string &trackFileName);

// Every byte of the file. Raises std::runtime_error naming the file and the reason.
std::string LoadSourceFile(const std::filesystem::path &path);

// Replaces the file with the text as one step: the text goes to a temporary file beside it,
// is flushed, and the temporary file is renamed over the old one, so that whenever the
// program stops the file holds either the old text or the new one, whole. Raises
// std::runtime_error naming the file and the reason.
void ReplaceFile(const std::string &name, std::string_view text);
