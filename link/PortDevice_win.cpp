// SPDX-License-Identifier: MIT
// The serial device on Windows, through the Win32 serial API: overlapped I/O, and a reader
// thread of the device's own that waits for received data and hands each chunk to the
// receiver right there.
#include "link/PortDevice.h"

#include "link/LinkMessages.h"
#include "link/SerialLink.h"

#include <QMetaObject>
#include <QScopeGuard>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Received data alone: waking for the modem lines too costs several times a prompt's round
// trip, and the link reads the lines on a timer.
constexpr DWORD kEventMask = EV_RXCHAR;

[[noreturn]] void fail(const QString &message)
{
    throw ESerialLink(message.toStdString());
}

QString systemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    while (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    return message;
}

// The lock every Korvane holds on a port it has open; null when another one holds it.
HANDLE lockPort(const QString &name)
{
    const std::wstring id = L"Korvane.SerialPort." + name.toUpper().toStdWString();
    for (const wchar_t *space : {L"Global\\", L"Local\\"}) {
        HANDLE lock = CreateMutexW(nullptr, FALSE, (space + id).c_str());
        if (!lock)
            continue; // no right to the global name space: this session's will do
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(lock);
            return nullptr;
        }
        return lock;
    }
    return nullptr;
}

// Manual-reset event for one overlapped operation, closed with it.
struct TOverlapped {
    OVERLAPPED ov {};
    TOverlapped() { ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~TOverlapped() { CloseHandle(ov.hEvent); }
    TOverlapped(const TOverlapped &) = delete;
    TOverlapped &operator=(const TOverlapped &) = delete;
};

} // namespace

struct TPortDevice::Impl {
    Impl(TPortDevice *owner, TPortReceiver &receiver) : owner(owner), receiver(receiver) {}

    TPortDevice *owner;
    TPortReceiver &receiver;
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE stop = nullptr;         // set to end the reader thread
    HANDLE portLock = nullptr;     // the named lock held while the port is open
    std::thread reader;
    QString name;
    std::atomic<bool> open {false};
    std::mutex writeLock;          // one write at a time

    std::atomic<int> session {0};  // a notice of an earlier open is dropped
    std::atomic<bool> finished {false}; // the reader thread has returned

    void run(int id);
    bool drain(OVERLAPPED &ov);
    bool gone(int failures);
    void notifyLost(int id);
};

// Waits for received data on an OVERLAPPED of its own (and for the stop event), reads what
// the driver holds and hands it to the receiver on this thread.
void TPortDevice::Impl::run(int id)
{
    TOverlapped wait, read;
    const auto done = qScopeGuard([this] { finished = true; });
    int failures = 0; // waits in a row that failed while the device still answered
    for (;;) {
        DWORD events = 0;
        ResetEvent(wait.ov.hEvent);
        if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
            return;
        if (!WaitCommEvent(handle, &events, &wait.ov)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                if (gone(++failures)) {
                    notifyLost(id);
                    return;
                }
                continue;
            }
            const HANDLE objects[2] = {wait.ov.hEvent, stop};
            if (WaitForMultipleObjects(2, objects, FALSE, INFINITE) != WAIT_OBJECT_0) {
                // Close() changes the event mask until the wait ends: the OVERLAPPED must
                // outlive it.
                DWORD ignored = 0;
                GetOverlappedResult(handle, &wait.ov, &ignored, TRUE);
                return;
            }
            // Wine may signal the event a moment before it stores the result: wait for it.
            DWORD ignored = 0;
            if (!GetOverlappedResult(handle, &wait.ov, &ignored, TRUE)) {
                if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
                    return;
                if (gone(++failures)) {
                    notifyLost(id);
                    return;
                }
                continue;
            }
        }
        failures = 0;
        if (!drain(read.ov)) {
            notifyLost(id);
            return;
        }
        if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
            return;
    }
}

// A wait that fails once may be a hiccup of the driver; a device that no longer answers, or
// waits that keep failing, mean the line is gone (an unplugged adapter, a hang-up).
bool TPortDevice::Impl::gone(int failures)
{
    DWORD errors = 0;
    COMSTAT status {};
    if (!ClearCommError(handle, &errors, &status) || failures >= 3)
        return true;
    WaitForSingleObject(stop, 20);
    return false;
}

// Reads everything the driver has queued, a chunk a read; false when the device has gone.
bool TPortDevice::Impl::drain(OVERLAPPED &ov)
{
    QByteArray chunk;
    for (;;) {
        DWORD errors = 0;
        COMSTAT status {};
        if (!ClearCommError(handle, &errors, &status))
            return false;
        if (status.cbInQue == 0)
            return true;
        chunk.resize(qsizetype(status.cbInQue));
        DWORD got = 0;
        ResetEvent(ov.hEvent);
        if (!ReadFile(handle, chunk.data(), DWORD(chunk.size()), &got, &ov)) {
            if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(handle, &ov, &got, TRUE))
                return false;
        }
        if (got == 0)
            return true;
        receiver.PortReceived(std::string_view(chunk.constData(), std::size_t(got)));
    }
}

void TPortDevice::Impl::notifyLost(int id)
{
    QMetaObject::invokeMethod(
        owner,
        [this, id] {
            if (id == session.load() && owner->IsOpen())
                emit owner->Lost();
        },
        Qt::QueuedConnection);
}

TPortDevice::TPortDevice(TPortReceiver &receiver, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this, receiver))
{
}

TPortDevice::~TPortDevice()
{
    Close();
}

void TPortDevice::Open(const QString &name, int baud)
{
    // Windows' own driver lets one program at a time open a port, but not every driver does
    // (virtual ports, Wine): a named lock keeps a second opener out as the Linux lock does.
    HANDLE portLock = lockPort(name);
    if (!portLock)
        fail(PortInUseMessage(name));
    // "\\.\" reaches every port, COM10 and above included.
    const std::wstring path = L"\\\\.\\" + name.toStdWString();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        CloseHandle(portLock);
        switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            fail(PortMissingMessage(name));
        case ERROR_ACCESS_DENIED: // Windows opens a serial port for one program at a time
        case ERROR_SHARING_VIOLATION:
            fail(PortInUseMessage(name));
        default:
            fail(PortOpenMessage(name, systemMessage(code)));
        }
    }
    const auto refuse = [h, portLock](const QString &message) {
        CloseHandle(h);
        CloseHandle(portLock);
        fail(message);
    };

    SetupComm(h, 2048, 2048);
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        refuse(PortOpenMessage(name, systemMessage(GetLastError())));
    dcb.BaudRate = DWORD(baud);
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
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(h, &dcb))
        refuse(PortSettingsMessage(name, baud, systemMessage(GetLastError())));
    // Reads return at once with what is there; a write may take 100 ms a byte plus 1000 ms.
    COMMTIMEOUTS timeouts {MAXDWORD, 0, 0, 100, 1000};
    if (!SetCommTimeouts(h, &timeouts) || !SetCommMask(h, kEventMask))
        refuse(PortOpenMessage(name, systemMessage(GetLastError())));
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);

    d->handle = h;
    d->portLock = portLock;
    d->name = name;
    d->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const int id = ++d->session;
    d->finished = false;
    d->open = true;
    d->reader = std::thread([this, id] { d->run(id); });
}

void TPortDevice::Close()
{
    if (d->handle == INVALID_HANDLE_VALUE)
        return;
    ++d->session; // notices still on their way belong to this port, not to the next one
    SetEvent(d->stop);
    // A change of the event mask ends a pending WaitCommEvent; Wine's serial wait heeds
    // nothing else, not even CancelIoEx. Changed until the thread is gone, since its last
    // wait may have begun after the first change.
    for (int i = 0; !d->finished; ++i) {
        SetCommMask(d->handle, i % 2 ? kEventMask : 0);
        if (!d->finished)
            Sleep(i == 0 ? 0 : 5);
    }
    d->reader.join();
    PurgeComm(d->handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    d->open = false;
    const std::lock_guard<std::mutex> guard(d->writeLock); // a write still on its way ends first
    CloseHandle(d->handle);
    CloseHandle(d->portLock);
    CloseHandle(d->stop);
    d->handle = INVALID_HANDLE_VALUE;
    d->stop = nullptr;
}

bool TPortDevice::IsOpen() const
{
    return d->open;
}

bool TPortDevice::SetBaud(int baud)
{
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(d->handle, &dcb))
        return false;
    dcb.BaudRate = DWORD(baud);
    return SetCommState(d->handle, &dcb);
}

void TPortDevice::Write(const QByteArray &text, int timeoutMs)
{
    const std::lock_guard<std::mutex> guard(d->writeLock);
    if (!d->open)
        fail(PortLostMessage(d->name));
    TOverlapped write;
    DWORD sent = 0;
    if (!WriteFile(d->handle, text.constData(), DWORD(text.size()), &sent, &write.ov)) {
        const DWORD code = GetLastError();
        if (code != ERROR_IO_PENDING)
            fail(PortWriteMessage(d->name, systemMessage(code)));
        if (WaitForSingleObject(write.ov.hEvent, DWORD(timeoutMs)) != WAIT_OBJECT_0) {
            CancelIoEx(d->handle, &write.ov);
            GetOverlappedResult(d->handle, &write.ov, &sent, TRUE);
            PurgeComm(d->handle, PURGE_TXCLEAR | PURGE_TXABORT); // the next write must not carry stale bytes
            fail(PortWriteTimeoutMessage(d->name));
        }
        if (!GetOverlappedResult(d->handle, &write.ov, &sent, TRUE))
            fail(PortWriteMessage(d->name, systemMessage(GetLastError())));
    }
    if (sent != DWORD(text.size())) {
        PurgeComm(d->handle, PURGE_TXCLEAR | PURGE_TXABORT);
        fail(PortWriteTimeoutMessage(d->name)); // the driver's own time-out cut it short
    }
}

// A device without the lines refuses the call: not an error of the link.
bool TPortDevice::SetDtr(bool on)
{
    return EscapeCommFunction(d->handle, on ? SETDTR : CLRDTR);
}

bool TPortDevice::SetRts(bool on)
{
    return EscapeCommFunction(d->handle, on ? SETRTS : CLRRTS);
}

std::optional<int> TPortDevice::ModemStatus()
{
    DWORD status = 0;
    if (!GetCommModemStatus(d->handle, &status))
        return std::nullopt;
    return ((status & MS_CTS_ON) ? 1 : 0) | ((status & MS_DSR_ON) ? 2 : 0) | ((status & MS_RING_ON) ? 4 : 0)
           | ((status & MS_RLSD_ON) ? 8 : 0);
}

qintptr TPortDevice::NativeHandle() const
{
    return qintptr(d->handle);
}
