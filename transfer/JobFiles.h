#pragma once
// The files a job touches: the track file a read job fills, and the source file a write job sends.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// The output file of one track. Each Append reaches the OS before it returns, so a sector
// that has been logged as stored survives even a killed process.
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
    // Writes the bytes after everything appended so far and flushes them. On failure it raises
    // and the file's good length stays where it was, so a retry neither doubles nor shifts data.
    void Append(std::string_view bytes);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string &Name() const { return name_; }

private:
    std::FILE *file_ = nullptr;
    std::string name_;
    long written_ = 0;
};

// "<head, 2 hex digits>_<track, 4 hex digits>.trk", more digits when the value needs them.
std::string TrackFileName(std::int32_t head, std::int32_t track);

// Every byte of the file. Raises std::runtime_error naming the file and the reason.
std::string LoadSourceFile(const std::filesystem::path &path);
