// SPDX-License-Identifier: MIT
#pragma once
// The calls on a read job's files that differ by platform (FileSync_unix.cpp, FileSync_win.cpp),
// on the C runtime's file descriptors. Each hands back what went wrong, empty when nothing did;
// a reason the C runtime gives (errno) reads as std::strerror words it.

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

// How a file is opened for writing.
enum class TOpenFor {
    Fresh,    // created, or emptied when it exists
    Existing, // one that exists, kept as it is
    Keeping,  // created when missing, an existing one kept as it is (EmptyFile may follow)
};
// Opens the file for writing; -1 on failure.
int OpenFileForWriting(const std::string &name, TOpenFor mode, std::error_code &error);
// Cuts the open file to no bytes.
std::error_code EmptyFile(int file);
// Every byte at that offset, handed to the OS before it returns; a gap before it reads as zeros.
std::error_code WriteFileAt(int file, std::int64_t offset, std::string_view bytes);
// Waits until the file's bytes are on the disk (fdatasync; FlushFileBuffers), so that they
// outlive a power cut or a crash of the system.
std::error_code SyncFileData(int file);
std::error_code CloseFile(int file);
std::error_code RemoveFile(const std::string &name);

// Puts the file from in the place of to, replacing it as one step. On Windows another program
// may hold to open for a moment (a viewer, a virus scanner): the move is tried again meanwhile,
// for up to 2 s. With writeThrough the move itself is on the disk when it returns where the
// system can promise that (Windows); elsewhere SyncFolderOf does it.
std::error_code ReplaceName(const std::string &from, const std::string &to, bool writeThrough);
// Waits until the names in the folder holding that file (its creation, a rename into it) are on
// the disk: the folder's fsync on Linux. Nothing on Windows, where the moves write through.
std::error_code SyncFolderOf(const std::string &fileName);
