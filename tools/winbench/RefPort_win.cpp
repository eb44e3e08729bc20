// SPDX-License-Identifier: MIT
#include "RefPort.h"

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <thread>

namespace winbench {
namespace {

// Holds a prompt-driven conversation over a serial port with overlapped Win32 I/O. The constructor
// opens and sets up the port, and Converse() runs Run() on a thread of its own and waits for it.
// Run() sends an item, waits for received bytes, drains them and sends the next item when a chunk
// ends in a prompt. Failures are exceptions, and those of the reader thread are carried back to
// the caller of Converse().
constexpr DWORD kSilenceMs = 5000;

[[noreturn]] void Fail(const std::string &what)
{
    throw std::runtime_error(what + " (error " + std::to_string(GetLastError()) + ")");
}

// A manual-reset event for one overlapped operation at a time.
struct TOverlapped {
    OVERLAPPED ov {};
    TOverlapped() { ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~TOverlapped() { CloseHandle(ov.hEvent); }
    TOverlapped(const TOverlapped &) = delete;
    TOverlapped &operator=(const TOverlapped &) = delete;
};

// A prompt counts where the window counts it: as one of the last two bytes of a chunk as read.
bool EndsInPrompt(const char *chunk, DWORD size)
{
    // size must be at least 1, which Run() ensures by leaving its read loop on zero bytes. A chunk
    // ending in ">" or "> " counts, one ending in ">ab" does not.
    return chunk[size - 1] == '>' || (size >= 2 && chunk[size - 2] == '>');
}

} // namespace

struct TRefPort::Io {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // One for each kind of operation, as an OVERLAPPED must not be reused while its operation is
    // pending.
    TOverlapped wait, read, write;
};

TRefPort::TRefPort(const std::string &name) : io_(std::make_unique<Io>())
{
    const std::string path = "\\\\.\\" + name;
    io_->handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (io_->handle == INVALID_HANDLE_VALUE)
        Fail("cannot open " + name);
    const HANDLE h = io_->handle;
    SetupComm(h, 2048, 2048);
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    // Starting from the current settings keeps valid values in the fields not set below.
    if (!GetCommState(h, &dcb))
        Fail("GetCommState " + name);
    dcb.BaudRate = CBR_9600; // the window's default; a pty has no line speed
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    // With XON/XOFF on, the bytes 0x11 and 0x13 would be taken as flow control instead of data.
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(h, &dcb))
        Fail("SetCommState " + name);
    // A read returns at once with what is there.
    COMMTIMEOUTS timeouts {MAXDWORD, 0, 0, 100, 1000};
    // Writes get 100 ms a byte plus 1000 ms, so a single byte has 1100 ms. A write that runs out
    // of time completes with fewer bytes, which Send() notices by the count.
    if (!SetCommTimeouts(h, &timeouts) || !SetCommMask(h, EV_RXCHAR))
        Fail("SetCommTimeouts/SetCommMask " + name);
    // Drops bytes left over from before, in which an old prompt could pass for the answer to the
    // first item.
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
}

TRefPort::~TRefPort()
{
    CloseHandle(io_->handle);
}

void TRefPort::Converse(const std::function<std::string_view()> &next)
{
    std::exception_ptr failure;
    std::thread reader([&] {
        try {
            Run(next);
        } catch (...) {
            // An exception leaving the thread's function would end the process, so it is kept here
            // and thrown again after join().
            failure = std::current_exception();
        }
    });
    reader.join();
    if (failure)
        std::rethrow_exception(failure);
}

void TRefPort::Send(std::string_view item)
{
    OVERLAPPED &ov = io_->write.ov;
    ResetEvent(ov.hEvent);
    DWORD sent = 0;
    if (!WriteFile(io_->handle, item.data(), DWORD(item.size()), &sent, &ov)) {
        if (GetLastError() != ERROR_IO_PENDING)
            Fail("WriteFile");
        if (WaitForSingleObject(ov.hEvent, kSilenceMs) != WAIT_OBJECT_0) {
            CancelIoEx(io_->handle, &ov);
            // The system may still write to ov and sent until the cancelled write has finished, so
            // this waits for that before the exception leaves the function.
            GetOverlappedResult(io_->handle, &ov, &sent, TRUE);
            throw std::runtime_error("a write did not complete within 5 s");
        }
        if (!GetOverlappedResult(io_->handle, &ov, &sent, TRUE))
            Fail("WriteFile");
    }
    if (sent != item.size())
        throw std::runtime_error("a write was cut short");
    // Changed on the reader thread only. The caller in RefMain.cpp reads it inside next(), which
    // runs there too, and after Converse() has joined, so it needs no lock.
    lineBytes_ += sent;
}

void TRefPort::Run(const std::function<std::string_view()> &next)
{
    const HANDLE h = io_->handle;
    std::string_view item = next();
    if (item.empty())
        return;
    Send(item);
    char buffer[4096];
    for (;;) {
        OVERLAPPED &wait = io_->wait.ov;
        ResetEvent(wait.hEvent);
        DWORD events = 0, ignored = 0;
        if (!WaitCommEvent(h, &events, &wait)) {
            if (GetLastError() != ERROR_IO_PENDING)
                Fail("WaitCommEvent");
            if (WaitForSingleObject(wait.hEvent, kSilenceMs) != WAIT_OBJECT_0) {
                // Wine ends a pending wait on a change of the mask and on nothing else.
                SetCommMask(h, 0);
                // The pending wait refers to the local events variable, so it has to be over
                // before this frame is left.
                GetOverlappedResult(h, &wait, &ignored, TRUE);
                throw std::runtime_error("the drive did not answer within 5 s");
            }
            // Waiting: Wine may set the event a moment before the result.
            if (!GetOverlappedResult(h, &wait, &ignored, TRUE))
                Fail("WaitCommEvent");
        }
        // Everything the driver holds, up to the prompt; its answer comes after the next wait.
        for (;;) {
            OVERLAPPED &read = io_->read.ov;
            ResetEvent(read.hEvent);
            DWORD got = 0;
            if (!ReadFile(h, buffer, sizeof buffer, &got, &read)) {
                // A read may be reported as pending even though the timeouts make it return at
                // once; its result is then collected here.
                if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(h, &read, &got, TRUE))
                    Fail("ReadFile");
            }
            // The driver is empty and no prompt has come yet: back to waiting for more of the same
            // answer.
            if (got == 0)
                break;
            lineBytes_ += got;
            if (EndsInPrompt(buffer, got)) {
                item = next();
                // next() is asked only after a prompt, so the last item has been answered by the
                // time it gives none.
                if (item.empty())
                    return;
                Send(item);
                break;
            }
        }
    }
}

} // namespace winbench
