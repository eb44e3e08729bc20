// SPDX-License-Identifier: MIT
#include "common/WineHost.h"

#include <QDir>
#include <QProcess>

#include <stdexcept>
#include <windows.h>

// Connects the Windows build of the tests with the Linux system under Wine: IsWindowsPath tells
// which arguments are Windows paths, UnixPath maps such a path through a function of Wine's
// kernel32, and StartUnixDetached launches Linux programs.
QString UnixPath(const QString &windowsPath)
{
    using Convert = char *(__cdecl *)(const wchar_t *);
    static const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        throw std::runtime_error("not running under Wine: wine_get_unix_file_name is missing");
    const std::wstring native = QDir::toNativeSeparators(windowsPath).toStdWString();
    char *path = convert(native.c_str());
    if (!path)
        throw std::runtime_error("no Linux path for " + windowsPath.toStdString());
    const QString result = QString::fromLocal8Bit(path);
    // The returned string is on the process heap and is the caller's to free, once result holds
    // its copy.
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

bool IsWindowsPath(const QString &arg)
{
    // The size test comes first so that arg[2] exists: "C:" is refused, "C:/x" passes.
    return arg.size() > 2 && arg[0].isLetter() && arg[1] == QLatin1Char(':')
           && (arg[2] == QLatin1Char('/') || arg[2] == QLatin1Char('\\'));
}

// Wine runs a Linux program from CreateProcess; its Z: drive is the Linux root.
void StartUnixDetached(const QString &program, const QStringList &args)
{
    QProcess::startDetached(QStringLiteral("Z:") + program, args);
}
