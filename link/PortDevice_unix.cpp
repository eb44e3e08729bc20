// SPDX-License-Identifier: MIT
// The serial device on Linux: Qt SerialPort on a tty, owned by an I/O thread of the device's
// own, where received bytes go straight to the receiver; an advisory lock for exclusive use,
// and the descriptor tricks a pseudo-terminal and a hung-up line need.
#include "link/PortDevice.h"

#include "link/LinkMessages.h"
#include "link/LowLatency.h"
#include "link/SerialLink.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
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

// The tag of the wake descriptor's events; the port's are tagged with the number of its open.
constexpr std::uint64_t kWakeTag = 0;

// A hung-up tty answers every terminal request with EIO.
bool deviceGone(int fd)
{
    termios tio;
    return ::tcgetattr(fd, &tio) != 0 && errno == EIO;
}

} // namespace


// The I/O thread runs a loop of its own rather than an event loop: it waits in epoll for the
// port's bytes and for work handed to it, so a chunk costs one wait and one read before the
// receiver has it (an epoll set, made once, spares each wait looking at both descriptors anew). The QSerialPort it owns opens and sets up the device; the loop reads the
// descriptor the way Qt would (one read of up to 32 KiB a chunk, a read that gives nothing or
// fails is a lost port), and Qt's own notifiers are never served.
class TIoThread : public QThread {
public:
    std::function<void()> body;

protected:
    void run() override { body(); }
};

struct TPortDevice::Impl {
    Impl(TPortDevice *owner, TPortReceiver &receiver) : owner(owner), receiver(receiver) {}

    TPortDevice *owner;
    TPortReceiver &receiver;
    TIoThread thread;             // the I/O thread: the port's reads and the receiver run here
    int wakeFd = -1;              // an eventfd: work is waiting for the I/O thread
    int waitFd = -1;              // the epoll set the I/O thread waits on: wakeFd, and readFd while open
    std::uint64_t opened = 0;     // I/O thread: opens so far; tags readFd's events with its open
    QSerialPort *port = nullptr;  // used on the I/O thread only
    int readFd = -1;              // I/O thread: the descriptor the loop reads; -1 while closed
    QString name;                 // set by Open before any other thread may write
    std::atomic<bool> open {false}; // between Open and Close, also after a loss
    std::atomic<int> fd {-1};     // the descriptor writes use; -1 once closed or gone
    std::mutex writeLock;         // one write at a time; closing the descriptor waits for it
    serial_struct savedSerial {}; // the driver's settings before low latency was asked for
    bool restoreSerial = false;
    bool quit = false;            // I/O thread: the loop ends after the work at hand

    // Work handed to the I/O thread by call(): guarded by callLock.
    std::mutex callLock;
    std::condition_variable callDone;
    std::deque<std::function<void()>> calls;

    // Runs fn on the I/O thread and waits for it; an error it raises is raised here.
    void call(const std::function<void()> &fn)
    {
        if (QThread::currentThread() == &thread) {
            fn();
            return;
        }
        std::exception_ptr error;
        bool done = false;
        {
            const std::lock_guard<std::mutex> guard(callLock);
            calls.push_back([&] {
                try {
                    fn();
                } catch (...) {
                    error = std::current_exception();
                }
                const std::lock_guard<std::mutex> finished(callLock);
                done = true;
                callDone.notify_all();
            });
        }
        const std::uint64_t one = 1;
        while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        std::unique_lock<std::mutex> wait(callLock);
        callDone.wait(wait, [&] { return done; });
        if (error)
            std::rethrow_exception(error);
    }
    void runCalls()
    {
        std::uint64_t count = 0;
        while (::read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
        for (;;) {
            std::function<void()> next;
            {
                const std::lock_guard<std::mutex> guard(callLock);
                if (calls.empty())
                    return;
                next = std::move(calls.front());
                calls.pop_front();
            }
            next();
        }
    }

    // The I/O thread's life: work handed over first, then what the port has for the receiver.
    void loop()
    {
        static constexpr std::size_t kChunk = 32768; // what Qt SerialPort reads at a time
        const std::unique_ptr<char[]> buffer(new char[kChunk]);
        while (!quit) {
            epoll_event ready[2] {};
            const int count = ::epoll_wait(waitFd, ready, 2, -1);
            if (count < 0)
                continue; // EINTR; nothing else can fail with these arguments
            bool calls = false;
            std::uint64_t port = 0;
            for (int i = 0; i < count; ++i) {
                if (ready[i].data.u64 == kWakeTag)
                    calls = true;
                else
                    port = ready[i].data.u64;
            }
            if (calls)
                runCalls();
            // A call may have closed the port, or opened another on the same number.
            const int reading = readFd;
            if (reading < 0 || port != opened)
                continue;
            const ssize_t got = ::read(reading, buffer.get(), kChunk);
            if (got > 0)
                receiver.PortReceived(std::string_view(buffer.get(), std::size_t(got)));
            else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                lose();
        }
    }

    // Asks the driver to pass received bytes on at once (a USB adapter's timer drops to
    // 1 ms). A device without the setting (a pseudo-terminal, some UARTs) is left as it is.
    void requestLowLatency()
    {
        serial_struct serial {};
        if (::ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY))
            return;
        savedSerial = serial;
        serial.flags |= ASYNC_LOW_LATENCY;
        restoreSerial = ::ioctl(fd, TIOCSSERIAL, &serial) == 0;
    }
    void restoreLatency()
    {
        if (restoreSerial)
            ::ioctl(fd, TIOCSSERIAL, &savedSerial);
        restoreSerial = false;
    }

    // I/O thread: gives up the descriptor, once no write is using it.
    void closePort()
    {
        if (!port->isOpen())
            return;
        if (readFd >= 0)
            ::epoll_ctl(waitFd, EPOLL_CTL_DEL, readFd, nullptr);
        readFd = -1;
        port->clear();
        restoreLatency();
        ::flock(int(port->handle()), LOCK_UN);
        {
            const std::lock_guard<std::mutex> guard(writeLock);
            fd = -1;
        }
        port->close();
    }

    // I/O thread: a hung-up line (a pseudo-terminal's other end gone, an adapter unplugged)
    // reads as nothing or as an error. The port is closed and the owner told once.
    void lose()
    {
        closePort();
        QMetaObject::invokeMethod(
            owner,
            [this] {
                if (open)
                    emit owner->Lost();
            },
            Qt::QueuedConnection);
    }

    // After a hang-up the errno of a write says little; say what happened instead.
    [[noreturn]] void failWrite(int descriptor, int error) const
    {
        if (descriptor < 0 || deviceGone(descriptor))
            fail(PortLostMessage(name));
        fail(PortWriteMessage(name, QString::fromLocal8Bit(std::strerror(error))));
    }

    // A modem ioctl; false only when the device has no modem lines (a pseudo-terminal
    // answers "Inappropriate ioctl for device").
    bool lineRequest(unsigned long request, int *bits) const
    {
        const int descriptor = fd;
        if (descriptor < 0 || ::ioctl(descriptor, request, bits) == 0)
            return true;
        return errno != ENOTTY && errno != EINVAL;
    }
};

TPortDevice::TPortDevice(TPortReceiver &receiver, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this, receiver))
{
    d->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wakeFd < 0)
        qFatal("eventfd: %s", std::strerror(errno));
    d->waitFd = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event wake {};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeTag;
    if (d->waitFd < 0 || ::epoll_ctl(d->waitFd, EPOLL_CTL_ADD, d->wakeFd, &wake) != 0)
        qFatal("epoll: %s", std::strerror(errno));
    d->thread.setObjectName(QStringLiteral("SerialIO"));
    d->thread.body = [this] { d->loop(); };
    d->thread.start();
    d->call([this] { d->port = new QSerialPort; });
}

TPortDevice::~TPortDevice()
{
    Close();
    d->call([this] {
        delete d->port;
        d->port = nullptr;
        d->quit = true;
    });
    d->thread.wait();
    ::close(d->waitFd);
    ::close(d->wakeFd);
}

void TPortDevice::Open(const QString &name, int baud)
{
    d->call([&] {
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
        if (::flock(int(port.handle()), LOCK_EX | LOCK_NB) != 0) {
            port.close();
            fail(PortInUseMessage(name));
        }
        d->name = name;
        d->fd = int(port.handle());
        // Level-triggered, as poll: bytes left unread, a hang-up, wake the loop again.
        epoll_event watch {};
        watch.events = EPOLLIN;
        watch.data.u64 = ++d->opened;
        if (::epoll_ctl(d->waitFd, EPOLL_CTL_ADD, int(port.handle()), &watch) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::flock(int(port.handle()), LOCK_UN);
            d->fd = -1;
            port.close();
            fail(PortOpenMessage(name, reason));
        }
        d->readFd = int(port.handle());
        d->requestLowLatency();
    });
    d->open = true;
    if (const QString advice = LatencyAdvice(name); !advice.isEmpty())
        emit Notice(advice);
}

void TPortDevice::Close()
{
    if (!d->open)
        return;
    d->call([this] { d->closePort(); });
    d->open = false;
}

bool TPortDevice::IsOpen() const
{
    return d->open;
}

bool TPortDevice::SetBaud(int baud)
{
    bool ok = false;
    d->call([&] { ok = d->port->isOpen() && d->port->setBaudRate(baud); });
    return ok;
}

// Straight to the descriptor, from whichever thread writes: QSerialPort's own path arms a
// write notifier on its thread and waits in poll for every command.
void TPortDevice::Write(const QByteArray &text, int timeoutMs)
{
    const std::lock_guard<std::mutex> guard(d->writeLock);
    const int descriptor = d->fd;
    if (descriptor < 0)
        d->failWrite(descriptor, EIO);
    const QDeadlineTimer deadline(timeoutMs);
    const char *next = text.constData();
    std::size_t left = std::size_t(text.size());
    while (left > 0) {
        const ssize_t n = ::write(descriptor, next, left);
        if (n > 0) {
            next += n;
            left -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            d->failWrite(descriptor, errno);
        const qint64 wait = deadline.remainingTime();
        if (wait == 0) {
            ::tcflush(descriptor, TCOFLUSH); // the next write must not carry stale bytes
            fail(PortWriteTimeoutMessage(d->name));
        }
        pollfd ready {descriptor, POLLOUT, 0};
        if (::poll(&ready, 1, int(wait)) < 0 && errno != EINTR)
            d->failWrite(descriptor, errno);
        if (ready.revents & (POLLERR | POLLNVAL))
            d->failWrite(descriptor, EIO);
    }
}

bool TPortDevice::SetDtr(bool on)
{
    int bits = TIOCM_DTR;
    return d->lineRequest(on ? TIOCMBIS : TIOCMBIC, &bits);
}

bool TPortDevice::SetRts(bool on)
{
    int bits = TIOCM_RTS;
    return d->lineRequest(on ? TIOCMBIS : TIOCMBIC, &bits);
}

std::optional<int> TPortDevice::ModemStatus()
{
    int bits = 0;
    if (!d->lineRequest(TIOCMGET, &bits))
        return std::nullopt;
    return ((bits & TIOCM_CTS) ? 1 : 0) | ((bits & TIOCM_DSR) ? 2 : 0) | ((bits & TIOCM_RNG) ? 4 : 0)
           | ((bits & TIOCM_CAR) ? 8 : 0);
}

qintptr TPortDevice::NativeHandle() const
{
    return d->fd;
}
