// SPDX-License-Identifier: MIT
#pragma once
// The files a job touches: the track file a read job fills and the sector map beside it, and the
// source file a write job sends.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The output file of one track. Each write reaches the OS before it returns, so a sector
// that has been logged as stored survives even a killed process; SyncData waits until the bytes
// are on the disk, so that they outlive a power cut too. A read job writes it on its track
// writer's thread (TrackWriter.h).
enum class TOpenFor; // transfer/FileSync.h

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
    // Opens the file for writing, created when missing, an existing one's content kept until
    // Empty: what it holds changes only once everything else the job needs could be opened.
    void OpenToEmpty(const std::string &name);
    void Empty();
    // Writes the bytes at that offset, handed to the OS; a gap before it reads as zero bytes.
    // Raises on failure; a retry at the same offset neither doubles nor shifts data.
    void WriteAt(std::int64_t offset, std::string_view bytes);
    // Waits until every byte written is on the disk; raises naming the file and the reason.
    void SyncData();
    void Close();
    bool IsOpen() const { return file_ >= 0; }
    const std::string &Name() const { return name_; }

private:
    void Open(const std::string &name, TOpenFor mode, const char *failure);
    int file_ = -1; // the C runtime's descriptor
    std::string name_;
};

// A path held as text, as the program's files and messages hold paths: UTF-8 on Windows, where
// a plain std::string would be read in the code page and miss a folder named in any other script,
// the system's own bytes elsewhere. PathText is the way back.
std::filesystem::path PathOf(std::string_view text);
std::string PathText(const std::filesystem::path &path);

// "<head, 2 hex digits>_<track, 4 hex digits>.trk", more digits when the value needs them.
std::string TrackFileName(std::int32_t head, std::int32_t track);
// The head and track a file name is the track file of, in either case (a file system that
// ignores case would open that very file); false for any other name.
bool TrackOfFileName(const std::string &name, std::int32_t &head, std::int32_t &track);
// The sector map beside a track file: "<track file>.map".
std::string MapFileName(const std::string &trackFileName);

// What is wrong with reading path as a file, looked at before it is opened ("is a folder, not a
// file"; a FIFO would hold the open until another program writes to it); empty for a regular
// file, and for one that is not there or cannot be looked at, whose open says why.
std::string NotAFile(const std::filesystem::path &path);
// What is wrong with reading path whole as a sector map: a file larger than 1 GiB, more than any
// track's map takes (a million blocks are 26 MB), is none, and reading it would hold up the
// program for minutes. Empty for one of a map's size, or one whose size cannot be looked at.
std::string NotAMapsSize(const std::filesystem::path &path);

// Every byte of the file. Raises std::runtime_error naming the file and the reason.
std::string LoadSourceFile(const std::filesystem::path &path);
// Every byte of a file, read in large pieces (a map of a million blocks is 26 MB); false when it
// cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path &path, std::string &bytes);

// Replaces the file with the text as one step: the text goes to a temporary file beside it
// ("<name>.tmp"), and the temporary file is renamed over the old one, so that whenever the
// program stops the file holds either the old text or the new one, whole. Durable, the
// temporary file is on the disk before the rename and the rename on the disk when it returns
// (the folder synced; written through on Windows), so that a power cut leaves the old text or
// the new one too. Raises std::runtime_error naming the file and the reason.
void ReplaceFile(const std::string &name, std::string_view text, bool durable = true);

// Waits until the names in the folder holding that file are on the disk (the creation of a file,
// a rename into it); raises naming the folder and the reason.
void SyncFolderNames(const std::string &fileName);
