// SPDX-License-Identifier: MIT
#pragma once
// The serial port the console talks through: our own layer over the platform's serial device
// (Qt SerialPort on Linux, the Win32 serial API on Windows). Calls and signals are on the GUI
// thread, but for PortConnected and PortWriteText, which the port's I/O thread may call too.
//
// Received bytes take one of two roads. With a receiver set (the console's job engine), each
// chunk goes to it on the port's I/O thread as it is read, and nothing waits for the GUI.
// Without one they are queued here and announced on the GUI thread by RxChar.

#include "link/PortDevice.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <mutex>
#include <stdexcept>

class QTimer;

// Raised by every operation that fails; the message is meant for the user as it stands.
class ESerialLink : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSerialLink : public QObject, private TPortReceiver {
    Q_OBJECT
public:
    // The rates the baud list offers, in its order; index 6 is 9600.
    static constexpr int kBaudRateCount = 15;
    static constexpr int kBaudRates[kBaudRateCount] = {110,   300,   600,    1200,  2400,
                                                       4800,  9600,  14400,  19200, 38400,
                                                       56000, 57600, 115200, 128000, 256000};
    static constexpr int kDefaultBaudIndex = 6;

    explicit TSerialLink(QObject *parent = nullptr);
    ~TSerialLink() override; // closes the port if it is open

    // Where received chunks go on the I/O thread; null for RxChar. Set while the port is closed.
    void SetReceiver(TPortReceiver *receiver);

    // The device path (Linux: "/dev/ttyUSB0", "/dev/pts/3"; Windows: "COM2"). Used at the next open.
    void setPort(const QString &name);
    QString port() const;

    // Index into kBaudRates. While open the rate applies at once; a rejected rate raises
    // ESerialLink and the index keeps the new value.
    void setBaudRate(int index);
    int baudRate() const;

    // 8 data bits, no parity, 1 stop bit, no flow control; DTR and RTS raised.
    // Exclusive: a second opener, root included, is refused. Raises ESerialLink with a
    // distinct message for a missing port, a port held by another program, a port the user
    // may not open, and a rejected setting; the port is then closed.
    bool PortOpen();
    // Lowers DTR, then RTS, drops pending transfers, closes. True when closed.
    bool PortClose();
    // Safe from any thread.
    bool PortConnected() const;

    // Blocks until every byte is written or 100 ms a byte plus 1000 ms have passed (raises
    // ESerialLink then). Never runs an RxChar handler inside: data arriving meanwhile is
    // delivered from the event loop afterwards. Safe from any thread.
    void PortWriteText(const QByteArray &text);
    // At most count bytes already received, oldest first; never waits.
    QByteArray PortReadText(int count);
    // Number of received bytes waiting to be read.
    int PortBytesQueued() const;

    // Set the line at once. A device without modem lines (a pseudo-terminal) ignores them.
    void PortSetDtr(bool on);
    void PortSetRts(bool on);
    // Input lines now: bit 0 CTS, bit 1 DSR, bit 2 ring, bit 3 RLSD. 0 on a device
    // without modem lines.
    int PortModemStatus();
    // False once the device has shown it has no modem lines (a pseudo-terminal).
    bool HasModemLines() const;
    // The platform's handle of the open device, for tests.
    qintptr NativeHandle() const;

signals:
    // Count (at least 1) bytes are queued. Emitted one handler at a time, never re-entered;
    // while a handler runs (a modal box in it included) nothing more is emitted, and what
    // arrived meanwhile is delivered once it has returned.
    void RxChar(int Count);
    // A modem input line changed; State is its level now. Emitted after pending RxChar.
    void CTSChange(bool State);
    void DSRChange(bool State);
    void RLSDChange(bool State);
    // The device went away while open (hang-up, adapter unplugged). The port is already
    // closed when this is emitted, once per loss.
    void LinkLost(const QString &message);
    // Something the user should know about the open port (a slow USB adapter), for the log.
    void Notice(const QString &text);

private:
    void PortReceived(std::string_view chunk) override;
    void deliver();
    void pollLines();
    void handleLoss();
    void noModemLines();
    [[noreturn]] void fail(const QString &message) const;

    TPortReceiver *m_receiver = nullptr;
    TPortDevice *m_port;
    QTimer *m_lineTimer;
    QString m_name;
    int m_baudIndex = kDefaultBaudIndex;
    bool m_modemLines = true;
    int m_lines = 0;               // last PortModemStatus() seen by the poll
    bool m_delivering = false;     // an RxChar handler is running

    // Received bytes waiting for RxChar (no receiver set): filled on the I/O thread.
    mutable std::mutex m_inboxLock;
    QByteArray m_inbox;
    bool m_deliveryQueued = false; // a delivery is on its way to the GUI thread
    qint64 m_taken = 0;            // GUI thread: bytes handed out by PortReadText since open
    qint64 m_announced = 0;        // GUI thread: bytes received (taken + queued) when RxChar was last emitted
};
