// SPDX-License-Identifier: MIT
#include "Host.h"

#include <windows.h>

namespace winbench {
namespace {

// Wraps the Win32 calls the benchmark needs, converting UTF-8 strings to UTF-16 on the way in.
// Both ways of starting a program build one quoted command line: StartUnix() lets go of the
// process at once, while TChild keeps its handle for waiting, ending it and reading the exit code.
// The output files of a TChild are opened inheritable and closed again in the parent after the
// start.
std::wstring Wide(const std::string &text)
{
    // MultiByteToWideChar fails on a length of zero.
    if (text.empty())
        return {};
    // This call only measures; with an explicit length no terminator is counted, so n is exactly
    // the string's size.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

// One argument as CreateProcess's parsing gives it back: quoted, with the backslashes before a
// quote doubled.
void AppendQuoted(std::wstring &line, const std::wstring &arg)
{
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows what they mean. Before a quote
        // they double and one more escapes the quote, so a\"b becomes a\\\"b; before anything else
        // they stay as they are.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring CommandLine(const std::string &program, const std::vector<std::string> &args)
{
    std::wstring line;
    AppendQuoted(line, Wide(program));
    for (const std::string &arg : args) {
        line += L' ';
        AppendQuoted(line, Wide(arg));
    }
    return line;
}

HANDLE CreateOutput(const std::string &path)
{
    // TRUE makes the handle inheritable, without which the child could not use it as its output.
    SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::string WindowsPath(const std::string &unixPath)
{
    // /tmp/a becomes Z:\tmp\a.
    std::string path = "Z:" + unixPath;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Wine runs a Linux program from CreateProcess, but the handle it gives back does not follow it.
bool StartUnix(const std::string &program, const std::vector<std::string> &args)
{
    std::wstring line = CommandLine(WindowsPath(program), args);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info {};
    // With no application name given, the program is taken from the first quoted argument. The
    // line has to be a writable buffer, because CreateProcessW may change it.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

std::int64_t FileSize(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data))
        return -1;
    // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296.
    return (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool MakeDir(const std::string &path)
{
    // Creates the last folder of the path only; its parent has to exist.
    return CreateDirectoryW(Wide(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

void RemoveFile(const std::string &path)
{
    DeleteFileW(Wide(path).c_str());
}

std::string OwnDir()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    return dir.substr(0, dir.find_last_of("\\/"));
}

void SleepMs(int ms)
{
    Sleep(DWORD(ms));
}

struct TChild::Handles {
    HANDLE process = nullptr;
};

TChild::TChild() : h_(std::make_unique<Handles>()) {}

TChild::~TChild()
{
    // Kill() still needs the handle, so it is closed afterwards.
    Kill();
    if (h_->process)
        CloseHandle(h_->process);
}

bool TChild::Start(const std::string &program, const std::vector<std::string> &args, const std::string &outPath,
                   const std::string &errPath, std::string &error)
{
    HANDLE out = CreateOutput(outPath), err = CreateOutput(errPath);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        error = "cannot create " + outPath + " or " + errPath;
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        if (err != INVALID_HANDLE_VALUE)
            CloseHandle(err);
        return false;
    }
    std::wstring line = CommandLine(program, args);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info {};
    const BOOL started = CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &info);
    // A started child has its own inherited handles by now, so the parent's are closed whether the
    // start worked or not.
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        error = "cannot start " + program + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    CloseHandle(info.hThread);
    h_->process = info.hProcess;
    return true;
}

bool TChild::Wait(int ms)
{
    // With no process started there is nothing to wait for, which counts as ended.
    return !h_->process || WaitForSingleObject(h_->process, DWORD(ms)) == WAIT_OBJECT_0;
}

void TChild::Kill()
{
    if (h_->process && !Wait(0)) {
        TerminateProcess(h_->process, 3);
        // TerminateProcess returns before the process is gone; the wait gives it up to 5 s to end.
        WaitForSingleObject(h_->process, 5000);
    }
}

int TChild::ExitCode() const
{
    DWORD code = 0;
    // -1 stands for never started, still running or no code to be had.
    if (!h_->process || !GetExitCodeProcess(h_->process, &code) || code == STILL_ACTIVE)
        return -1;
    return int(code);
}

} // namespace winbench
