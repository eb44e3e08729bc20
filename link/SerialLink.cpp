#include "link/SerialLink.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSerialPort>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

constexpr int kLinePollMs = 50;

QString inUseMessage(const QString &port)
{
    return QStringLiteral("Port %1 is in use by another program").arg(port);
}

QString lostMessage(const QString &port)
{
    return QStringLiteral("Connection to port %1 lost").arg(port);
}

#ifdef Q_OS_UNIX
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

// Advisory lock on the open device: Qt's lock file only guards the same path string, and
// TIOCEXCL does not stop root.
bool lockDevice(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void unlockDevice(int fd)
{
    ::flock(fd, LOCK_UN);
}

// A hung-up tty answers every terminal request with EIO.
bool deviceGone(int fd)
{
    termios tio;
    return ::tcgetattr(fd, &tio) != 0 && errno == EIO;
}
#endif

QString openFailure(const QString &port, int baud, QSerialPort::SerialPortError error,
                    const QString &detail)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("Port %1 does not exist").arg(port);
    case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
        if (const QString denied = permissionProblem(port); !denied.isEmpty())
            return denied;
#endif
        return inUseMessage(port);
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("Port %1 rejected the settings %2 baud 8N1: %3")
            .arg(port, QString::number(baud), detail);
    default:
        return QStringLiteral("Port %1 cannot be opened: %2").arg(port, detail);
    }
}

} // namespace

TSerialLink::TSerialLink(QObject *parent)
    : QObject(parent), m_port(new QSerialPort(this)), m_lineTimer(new QTimer(this))
{
    m_lineTimer->setInterval(kLinePollMs);
    connect(m_lineTimer, &QTimer::timeout, this, &TSerialLink::pollLines);
    connect(m_port, &QSerialPort::readyRead, this, &TSerialLink::deliver);
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onError(e); });
}

TSerialLink::~TSerialLink()
{
    PortClose();
}

void TSerialLink::setPort(const QString &name)
{
    m_name = name;
}

QString TSerialLink::port() const
{
    return m_name;
}

void TSerialLink::setBaudRate(int index)
{
    if (index < 0 || index >= kBaudRateCount)
        fail(QStringLiteral("There is no baud rate number %1").arg(index));
    m_baudIndex = index;
    if (m_port->isOpen() && !m_port->setBaudRate(kBaudRates[index]))
        fail(QStringLiteral("Port %1 rejected the rate %2 baud").arg(m_name).arg(kBaudRates[index]));
}

int TSerialLink::baudRate() const
{
    return m_baudIndex;
}

bool TSerialLink::PortOpen()
{
    if (m_port->isOpen())
        return true;
    if (m_name.isEmpty())
        fail(QStringLiteral("No port selected"));

    m_port->setPortName(m_name);
    m_port->setBaudRate(kBaudRates[m_baudIndex]);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setReadBufferSize(0); // unlimited: the console's answer must never be dropped
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QString message = openFailure(m_name, kBaudRates[m_baudIndex], m_port->error(),
                                            m_port->errorString());
        if (m_port->isOpen())
            m_port->close();
        fail(message);
    }
#ifdef Q_OS_UNIX
    if (!lockDevice(int(m_port->handle()))) {
        m_port->close();
        fail(inUseMessage(m_name));
    }
#endif
    m_taken = m_announced = 0;
    m_modemLines = true;
    PortSetDtr(true);
    PortSetRts(true);
    m_lines = PortModemStatus();
    if (m_modemLines)
        m_lineTimer->start();
    return true;
}

bool TSerialLink::PortClose()
{
    m_lineTimer->stop();
    if (m_port->isOpen()) {
        m_closing = true;
        const auto done = qScopeGuard([this] { m_closing = false; });
        PortSetDtr(false);
        PortSetRts(false);
        m_port->clear();
#ifdef Q_OS_UNIX
        unlockDevice(int(m_port->handle()));
#endif
        m_port->close();
    }
    m_taken = m_announced = 0;
    m_lossQueued = false; // a loss still queued belongs to this port, not to the next one
    return true;
}

bool TSerialLink::PortConnected() const
{
    return m_port->isOpen();
}

void TSerialLink::PortWriteText(const QByteArray &text)
{
    if (!m_port->isOpen())
        fail(QStringLiteral("Port %1 is not open").arg(m_name));
    if (text.isEmpty())
        return;

    // waitForBytesWritten() reads too and emits readyRead from inside; deliver() defers it.
    m_writing = true;
    const auto done = qScopeGuard([this] { m_writing = false; });
    qsizetype sent = 0;
#ifdef Q_OS_UNIX
    // Straight to the device when nothing is queued: QSerialPort's own path arms a write
    // notifier and waits in poll for every command, two more wake-ups of the event loop a prompt.
    if (m_port->bytesToWrite() == 0) {
        const ssize_t n = ::write(int(m_port->handle()), text.constData(), size_t(text.size()));
        if (n > 0)
            sent = n;
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            failWrite();
    }
#endif
    if (sent == text.size())
        return;
    if (m_port->write(text.constData() + sent, text.size() - sent) != text.size() - sent)
        failWrite();
    const QDeadlineTimer deadline(100LL * text.size() + 1000);
    while (m_port->bytesToWrite() > 0) {
        if (m_port->waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 0))))
            continue;
        if (deadline.hasExpired()) {
            m_port->clear(QSerialPort::Output); // the next write must not carry stale bytes
            fail(QStringLiteral("Write to port %1 timed out").arg(m_name));
        }
        failWrite();
    }
}

// After a hang-up Qt's error text is a stale errno; say what happened instead.
void TSerialLink::failWrite() const
{
#ifdef Q_OS_UNIX
    if (deviceGone(int(m_port->handle())))
        fail(lostMessage(m_name));
#endif
    fail(QStringLiteral("Write to port %1 failed: %2").arg(m_name, m_port->errorString()));
}

QByteArray TSerialLink::PortReadText(int count)
{
    if (!m_port->isOpen() || count <= 0)
        return {};
    const QByteArray data = m_port->read(count);
    m_taken += data.size();
    return data;
}

int TSerialLink::PortBytesQueued() const
{
    return m_port->isOpen() ? int(m_port->bytesAvailable()) : 0;
}

void TSerialLink::PortSetDtr(bool on)
{
    if (m_port->isOpen() && m_modemLines)
        modemCall(m_port->setDataTerminalReady(on));
}

void TSerialLink::PortSetRts(bool on)
{
    if (m_port->isOpen() && m_modemLines)
        modemCall(m_port->setRequestToSend(on));
}

int TSerialLink::PortModemStatus()
{
    if (!m_port->isOpen() || !m_modemLines)
        return 0;
    if (m_port->error() != QSerialPort::NoError)
        m_port->clearError();
    const QSerialPort::PinoutSignals s = m_port->pinoutSignals();
    if (!modemCall(m_port->error() == QSerialPort::NoError))
        return 0;
    return (s.testFlag(QSerialPort::ClearToSendSignal) ? 1 : 0)
           | (s.testFlag(QSerialPort::DataSetReadySignal) ? 2 : 0)
           | (s.testFlag(QSerialPort::RingIndicatorSignal) ? 4 : 0)
           | (s.testFlag(QSerialPort::DataCarrierDetectSignal) ? 8 : 0);
}

bool TSerialLink::HasModemLines() const
{
    return m_modemLines;
}

// A pseudo-terminal answers modem ioctls with "Inappropriate ioctl for device"; from then on
// the device counts as one without modem lines. Clears the error either way.
bool TSerialLink::modemCall(bool ok)
{
    if (!ok && m_port->error() == QSerialPort::UnsupportedOperationError) {
        m_modemLines = false;
        m_lineTimer->stop();
    }
    if (m_port->error() != QSerialPort::NoError)
        m_port->clearError();
    return ok;
}

// One handler at a time. Qt does not emit readyRead again for data that came in while a slot
// was running (a modal box in it), so after each handler look again for what is new.
void TSerialLink::deliver()
{
    if (m_delivering)
        return; // the running loop below picks it up
    if (m_writing) {
        queueDelivery();
        return;
    }
    QPointer<TSerialLink> alive(this);
    m_delivering = true;
    const auto done = qScopeGuard([&] {
        if (alive)
            m_delivering = false;
    });
    while (m_port->isOpen() && m_port->bytesAvailable() > 0
           && m_taken + m_port->bytesAvailable() > m_announced) {
        m_announced = m_taken + m_port->bytesAvailable();
        emit RxChar(int(m_port->bytesAvailable()));
        if (!alive)
            return;
    }
}

void TSerialLink::queueDelivery()
{
    if (m_deliveryQueued)
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_deliveryQueued = false;
            deliver();
        },
        Qt::QueuedConnection);
}

// Qt 6.4 keeps a hung-up port "open" and floods ReadError; close it from the event loop
// (not inside Qt's notifier) and tell the user once.
void TSerialLink::onError(int error)
{
    if (m_closing || m_lossQueued || !m_port->isOpen())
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
#ifdef Q_OS_UNIX
        if (!deviceGone(int(m_port->handle())))
#endif
            return;
    }
    m_lossQueued = true;
    QMetaObject::invokeMethod(this, &TSerialLink::handleLoss, Qt::QueuedConnection);
}

void TSerialLink::handleLoss()
{
    if (!m_lossQueued || !m_port->isOpen())
        return;
    PortClose();
    emit LinkLost(lostMessage(m_name));
}

void TSerialLink::pollLines()
{
    if (m_delivering || m_writing)
        return;
    QPointer<TSerialLink> alive(this);
    deliver(); // data that came before the line change goes first
    if (!alive || !m_port->isOpen() || !m_modemLines)
        return;
    const int now = PortModemStatus();
    const int changed = now ^ m_lines;
    m_lines = now;
    if (changed & 1)
        emit CTSChange(now & 1);
    if (changed & 2)
        emit DSRChange(now & 2);
    if (changed & 8)
        emit RLSDChange(now & 8);
}

void TSerialLink::fail(const QString &message) const
{
    throw ESerialLink(message.toStdString());
}
