// The serial device on Linux: Qt SerialPort on a tty, with an advisory lock for exclusive use
// and the descriptor tricks a pseudo-terminal and a hung-up line need.
#include "link/PortDevice.h"

#include "link/LinkMessages.h"
#include "link/LowLatency.h"
#include "link/SerialLink.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw ESerialLink(message.toStdString());
}

// Qt reports a lock held elsewhere and a device the user may not open alike; the device's
// own permissions tell them apart. Empty when the user may open it.
QString permissionProblem(const QString &port)
{
    // A bare name such as "ttyUSB0" means the device under /dev, as it does for Qt.
    const bool isPath = port.startsWith(QLatin1Char('/')) || port.startsWith(QLatin1String("./"))
                        || port.startsWith(QLatin1String("../"));
    const QByteArray path = QFile::encodeName(isPath ? port : QLatin1String("/dev/") + port);
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES)
        return {};
    struct stat st {};
    QString owner = QStringLiteral("?");
    if (::stat(path.constData(), &st) == 0) {
        const struct group *g = ::getgrgid(st.st_gid);
        owner = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
    }
    return QStringLiteral("Permission denied for port %1: add your user to the group '%2' that "
                          "owns the device, then log in again")
        .arg(port, owner);
}

QString openFailure(const QString &port, int baud, QSerialPort::SerialPortError error, const QString &detail)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return PortMissingMessage(port);
    case QSerialPort::PermissionError:
        if (const QString denied = permissionProblem(port); !denied.isEmpty())
            return denied;
        return PortInUseMessage(port);
    case QSerialPort::UnsupportedOperationError:
        return PortSettingsMessage(port, baud, detail);
    default:
        return PortOpenMessage(port, detail);
    }
}

// A hung-up tty answers every terminal request with EIO.
bool deviceGone(int fd)
{
    termios tio;
    return ::tcgetattr(fd, &tio) != 0 && errno == EIO;
}

} // namespace

struct TPortDevice::Impl {
    QSerialPort *port = nullptr; // a child of the device, so tests can find its descriptor
    QString name;
    serial_struct savedSerial {}; // the driver's settings before low latency was asked for
    bool restoreSerial = false;

    // Asks the driver to pass received bytes on at once (a USB adapter's timer drops to
    // 1 ms). A device without the setting (a pseudo-terminal, some UARTs) is left as it is.
    void requestLowLatency()
    {
        serial_struct serial {};
        if (::ioctl(fd(), TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY))
            return;
        savedSerial = serial;
        serial.flags |= ASYNC_LOW_LATENCY;
        restoreSerial = ::ioctl(fd(), TIOCSSERIAL, &serial) == 0;
    }
    void restoreLatency()
    {
        if (restoreSerial)
            ::ioctl(fd(), TIOCSSERIAL, &savedSerial);
        restoreSerial = false;
    }
    bool closing = false;
    bool lossQueued = false;

    int fd() const { return int(port->handle()); }

    // After a hang-up Qt's error text is a stale errno; say what happened instead.
    [[noreturn]] void failWrite()
    {
        if (deviceGone(fd()))
            fail(PortLostMessage(name));
        fail(PortWriteMessage(name, port->errorString()));
    }

    // A pseudo-terminal answers modem ioctls with "Inappropriate ioctl for device".
    bool noModemLines(bool ok)
    {
        const bool missing = !ok && port->error() == QSerialPort::UnsupportedOperationError;
        if (port->error() != QSerialPort::NoError)
            port->clearError();
        return missing;
    }
};

TPortDevice::TPortDevice(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->port = new QSerialPort(this);
    connect(d->port, &QSerialPort::readyRead, this, &TPortDevice::DataArrived);
    // Qt 6.4 keeps a hung-up port "open" and floods ReadError: tell the link once, from the
    // event loop rather than inside Qt's notifier.
    connect(d->port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (d->closing || d->lossQueued || !d->port->isOpen())
            return;
        switch (error) {
        case QSerialPort::NoError:
        case QSerialPort::UnsupportedOperationError:
        case QSerialPort::TimeoutError:
            return;
        case QSerialPort::ReadError:
        case QSerialPort::ResourceError:
            break;
        default:
            if (!deviceGone(d->fd()))
                return;
        }
        d->lossQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (d->lossQueued && d->port->isOpen())
                    emit Lost();
            },
            Qt::QueuedConnection);
    });
}

TPortDevice::~TPortDevice()
{
    Close();
}

void TPortDevice::Open(const QString &name, int baud)
{
    QSerialPort &port = *d->port;
    port.setPortName(name);
    port.setBaudRate(baud);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    port.setReadBufferSize(0); // unlimited: the console's answer must never be dropped
    if (!port.open(QIODevice::ReadWrite)) {
        const QString message = openFailure(name, baud, port.error(), port.errorString());
        if (port.isOpen())
            port.close();
        fail(message);
    }
    // Advisory lock on the open device: Qt's lock file only guards the same path string, and
    // TIOCEXCL does not stop root.
    if (::flock(d->fd(), LOCK_EX | LOCK_NB) != 0) {
        port.close();
        fail(PortInUseMessage(name));
    }
    d->name = name;
    d->lossQueued = false;
    d->requestLowLatency();
    if (const QString advice = LatencyAdvice(name); !advice.isEmpty())
        emit Notice(advice);
}

void TPortDevice::Close()
{
    if (d->port->isOpen()) {
        d->closing = true;
        d->port->clear();
        d->restoreLatency();
        ::flock(d->fd(), LOCK_UN);
        d->port->close();
        d->closing = false;
    }
    d->lossQueued = false; // a loss still queued belongs to this port, not to the next one
}

bool TPortDevice::IsOpen() const
{
    return d->port->isOpen();
}

bool TPortDevice::SetBaud(int baud)
{
    return d->port->setBaudRate(baud);
}

void TPortDevice::Write(const QByteArray &text, int timeoutMs)
{
    QSerialPort &port = *d->port;
    qsizetype sent = 0;
    // Straight to the device when nothing is queued: QSerialPort's own path arms a write
    // notifier and waits in poll for every command, two more wake-ups of the event loop a prompt.
    if (port.bytesToWrite() == 0) {
        const ssize_t n = ::write(d->fd(), text.constData(), size_t(text.size()));
        if (n > 0)
            sent = n;
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            d->failWrite();
    }
    if (sent == text.size())
        return;
    // waitForBytesWritten() reads too and emits readyRead from inside; the link defers it.
    if (port.write(text.constData() + sent, text.size() - sent) != text.size() - sent)
        d->failWrite();
    const QDeadlineTimer deadline(timeoutMs);
    while (port.bytesToWrite() > 0) {
        if (port.waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 0))))
            continue;
        if (deadline.hasExpired()) {
            port.clear(QSerialPort::Output); // the next write must not carry stale bytes
            fail(PortWriteTimeoutMessage(d->name));
        }
        d->failWrite();
    }
}

QByteArray TPortDevice::Read(qint64 count)
{
    return d->port->read(count);
}

qint64 TPortDevice::BytesQueued() const
{
    return d->port->bytesAvailable();
}

bool TPortDevice::SetDtr(bool on)
{
    return !d->noModemLines(d->port->setDataTerminalReady(on));
}

bool TPortDevice::SetRts(bool on)
{
    return !d->noModemLines(d->port->setRequestToSend(on));
}

std::optional<int> TPortDevice::ModemStatus()
{
    QSerialPort &port = *d->port;
    if (port.error() != QSerialPort::NoError)
        port.clearError();
    const QSerialPort::PinoutSignals s = port.pinoutSignals();
    const bool ok = port.error() == QSerialPort::NoError;
    if (d->noModemLines(ok))
        return std::nullopt;
    if (!ok)
        return 0;
    return (s.testFlag(QSerialPort::ClearToSendSignal) ? 1 : 0) | (s.testFlag(QSerialPort::DataSetReadySignal) ? 2 : 0)
           | (s.testFlag(QSerialPort::RingIndicatorSignal) ? 4 : 0)
           | (s.testFlag(QSerialPort::DataCarrierDetectSignal) ? 8 : 0);
}

bool TPortDevice::LinesNeedPolling() const
{
    return true;
}
