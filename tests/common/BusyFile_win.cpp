// SPDX-License-Identifier: MIT
#include "common/BusyFile.h"

#include <filesystem>

#include <windows.h>

// Holds the file open with a share mode that grants others reading only, so their opens for
// writing fail until the destructor closes the handle.
TBusyFile::TBusyFile(const std::string &path) : path_(path)
{
    const HANDLE held = ::CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held != INVALID_HANDLE_VALUE)
        holder_ = reinterpret_cast<long long>(held);
}

TBusyFile::~TBusyFile()
{
    if (holder_ >= 0)
        ::CloseHandle(reinterpret_cast<HANDLE>(holder_));
}

bool TBusyFile::Busy() const
{
    if (holder_ < 0)
        return false;
    // The probe has to share reading, since the holder has the file open with GENERIC_READ;
    // otherwise the two would clash whatever the holder allows.
    const HANDLE other = ::CreateFileW(std::filesystem::path(path_).wstring().c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other != INVALID_HANDLE_VALUE)
        ::CloseHandle(other);
    return other == INVALID_HANDLE_VALUE;
}
