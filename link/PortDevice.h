// SPDX-License-Identifier: MIT
#pragma once
// One serial device as the platform offers it: what differs between Linux (Qt SerialPort on a
// tty, owned by an I/O thread of the device's own) and Windows (the Win32 serial API, read by
// a reader thread of the device's own). TSerialLink holds one and keeps every rule of its own
// (delivery, hang-up handling, settings, messages) on top of it.
//
// Threads: Open, Close, SetBaud and the modem lines are called from the thread that created
// the device. Received bytes go to the receiver on the device's I/O thread, one call a chunk
// as read from the port. Write may be called from any thread, the receiver's included. The
// signals arrive on the creating thread.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>

// Where a device's received bytes go, on the device's I/O thread.
class TPortReceiver {
public:
    virtual ~TPortReceiver() = default;
    // One chunk, as one read from the port gave it; never empty.
    virtual void PortReceived(std::string_view chunk) = 0;
};

class TPortDevice : public QObject {
    Q_OBJECT
public:
    explicit TPortDevice(TPortReceiver &receiver, QObject *parent = nullptr);
    ~TPortDevice() override; // closes

    // Opens the device exclusively at baud, 8N1, no flow control, with DTR and RTS raised.
    // Raises ESerialLink with the user's message; the device is then closed.
    void Open(const QString &name, int baud);
    // Drops what is pending both ways and closes. Leaves the modem lines to the caller. Once
    // it returns the receiver is not called again.
    void Close();
    // Safe from any thread.
    bool IsOpen() const;
    // False when the device refuses the rate.
    bool SetBaud(int baud);

    // Every byte of text is written when it returns; raises ESerialLink on failure or when
    // timeoutMs ran out (the bytes not yet sent are dropped then). Writes from two threads
    // go out one after the other, never interleaved.
    void Write(const QByteArray &text, int timeoutMs);

    // False when the device has no such line (a pseudo-terminal): not an error.
    bool SetDtr(bool on);
    bool SetRts(bool on);
    // Bit 0 CTS, bit 1 DSR, bit 2 ring, bit 3 RLSD; nothing when the device has no modem lines.
    std::optional<int> ModemStatus();
    // The platform's own handle of the open device (a descriptor, a HANDLE), for tests.
    qintptr NativeHandle() const;

signals:
    // The device went away while open (hang-up, adapter unplugged). Emitted once per loss.
    void Lost();
    // Something the user should know about the device, for the log (once per open).
    void Notice(const QString &text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
