#pragma once
// One serial device as the platform offers it: what differs between Linux (Qt SerialPort on a
// tty) and Windows (the Win32 serial API). TSerialLink holds one and keeps every rule of its
// own (delivery, hang-up handling, settings, messages) on top of it. GUI thread only; the
// signals arrive there too.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class TPortDevice : public QObject {
    Q_OBJECT
public:
    explicit TPortDevice(QObject *parent = nullptr);
    ~TPortDevice() override; // closes

    // Opens the device exclusively at baud, 8N1, no flow control, with DTR and RTS raised.
    // Raises ESerialLink with the user's message; the device is then closed.
    void Open(const QString &name, int baud);
    // Drops what is pending both ways and closes. Leaves the modem lines to the caller.
    void Close();
    bool IsOpen() const;
    // False when the device refuses the rate.
    bool SetBaud(int baud);

    // Every byte of text is written when it returns; raises ESerialLink on failure or when
    // timeoutMs ran out (the bytes not yet sent are dropped then).
    void Write(const QByteArray &text, int timeoutMs);
    // At most count bytes already received, oldest first; never waits.
    QByteArray Read(qint64 count);
    qint64 BytesQueued() const;

    // False when the device has no such line (a pseudo-terminal): not an error.
    bool SetDtr(bool on);
    bool SetRts(bool on);
    // Bit 0 CTS, bit 1 DSR, bit 2 ring, bit 3 RLSD; nothing when the device has no modem lines.
    std::optional<int> ModemStatus();
    // True when line changes come only by asking (LinesChanged is never emitted).
    bool LinesNeedPolling() const;

signals:
    // New bytes are queued.
    void DataArrived();
    // A modem input line may have changed.
    void LinesChanged();
    // The device went away while open (hang-up, adapter unplugged). Emitted once per loss.
    void Lost();
    // Something the user should know about the device, for the log (once per open).
    void Notice(const QString &text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
