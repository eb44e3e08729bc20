// SPDX-License-Identifier: MIT
#include "link/SerialLink.h"

#include "link/LinkMessages.h"
#include "link/PortDevice.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace {

// The modem lines are read on a timer: nothing on the line waits for them.
constexpr int kLinePollMs = 100;

} // namespace

TSerialLink::TSerialLink(QObject *parent)
    : QObject(parent), m_port(new TPortDevice(*this, this)), m_lineTimer(new QTimer(this))
{
    m_lineTimer->setInterval(kLinePollMs);
    connect(m_lineTimer, &QTimer::timeout, this, &TSerialLink::pollLines);
    connect(m_port, &TPortDevice::Lost, this, &TSerialLink::handleLoss);
    connect(m_port, &TPortDevice::Notice, this, &TSerialLink::Notice);
}

TSerialLink::~TSerialLink()
{
    PortClose();
}

void TSerialLink::SetReceiver(TPortReceiver *receiver)
{
    if (m_port->IsOpen())
        fail(QStringLiteral("The receiver of port %1 cannot change while it is open").arg(m_name));
    m_receiver = receiver;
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
    if (m_port->IsOpen() && !m_port->SetBaud(kBaudRates[index]))
        fail(QStringLiteral("Port %1 rejected the rate %2 baud").arg(m_name).arg(kBaudRates[index]));
}

int TSerialLink::baudRate() const
{
    return m_baudIndex;
}

bool TSerialLink::PortOpen()
{
    if (m_port->IsOpen())
        return true;
    if (m_name.isEmpty())
        fail(QStringLiteral("No port selected"));
    m_taken = m_announced = 0;
    m_port->Open(m_name, kBaudRates[m_baudIndex]);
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
    if (m_port->IsOpen()) {
        PortSetDtr(false);
        PortSetRts(false);
        m_port->Close();
    }
    const std::lock_guard<std::mutex> guard(m_inboxLock);
    m_inbox.clear();
    m_taken = m_announced = 0;
    return true;
}

bool TSerialLink::PortConnected() const
{
    return m_port->IsOpen();
}

void TSerialLink::PortWriteText(const QByteArray &text)
{
    if (!m_port->IsOpen())
        fail(QStringLiteral("Port %1 is not open").arg(m_name));
    if (text.isEmpty())
        return;
    // Received data goes to its own thread meanwhile; nothing is delivered inside.
    m_port->Write(text, int(100 * text.size() + 1000));
}

QByteArray TSerialLink::PortReadText(int count)
{
    if (!m_port->IsOpen() || count <= 0)
        return {};
    const std::lock_guard<std::mutex> guard(m_inboxLock);
    const QByteArray data = m_inbox.left(count);
    m_inbox.remove(0, data.size());
    m_taken += data.size();
    return data;
}

int TSerialLink::PortBytesQueued() const
{
    const std::lock_guard<std::mutex> guard(m_inboxLock);
    return m_port->IsOpen() ? int(m_inbox.size()) : 0;
}

void TSerialLink::PortSetDtr(bool on)
{
    if (m_port->IsOpen() && m_modemLines && !m_port->SetDtr(on))
        noModemLines();
}

void TSerialLink::PortSetRts(bool on)
{
    if (m_port->IsOpen() && m_modemLines && !m_port->SetRts(on))
        noModemLines();
}

int TSerialLink::PortModemStatus()
{
    if (!m_port->IsOpen() || !m_modemLines)
        return 0;
    const std::optional<int> lines = m_port->ModemStatus();
    if (!lines)
        noModemLines();
    return lines.value_or(0);
}

bool TSerialLink::HasModemLines() const
{
    return m_modemLines;
}

qintptr TSerialLink::NativeHandle() const
{
    return m_port->NativeHandle();
}

// A device without modem lines (a pseudo-terminal) is asked no more.
void TSerialLink::noModemLines()
{
    m_modemLines = false;
    m_lineTimer->stop();
}

// I/O thread: straight to the receiver, or queued for RxChar with one delivery on its way.
void TSerialLink::PortReceived(std::string_view chunk)
{
    if (m_receiver) {
        m_receiver->PortReceived(chunk);
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(m_inboxLock);
        m_inbox.append(chunk.data(), qsizetype(chunk.size()));
        if (m_deliveryQueued)
            return;
        m_deliveryQueued = true;
    }
    QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

// One handler at a time. No new notice comes for data that arrived while a handler was
// running (a modal box in it), so after each handler look again for what is new.
void TSerialLink::deliver()
{
    {
        const std::lock_guard<std::mutex> guard(m_inboxLock);
        m_deliveryQueued = false;
    }
    if (m_delivering)
        return; // the running loop below picks it up
    QPointer<TSerialLink> alive(this);
    m_delivering = true;
    const auto done = qScopeGuard([&] {
        if (alive)
            m_delivering = false;
    });
    for (;;) {
        const int queued = PortBytesQueued();
        if (!m_port->IsOpen() || queued <= 0 || m_taken + queued <= m_announced)
            break;
        m_announced = m_taken + queued;
        emit RxChar(queued);
        if (!alive)
            return;
    }
}

// The device reports a loss from the event loop, once: close and tell the user.
void TSerialLink::handleLoss()
{
    if (!m_port->IsOpen())
        return;
    PortClose();
    emit LinkLost(PortLostMessage(m_name));
}

void TSerialLink::pollLines()
{
    if (m_delivering)
        return; // the next tick looks again
    QPointer<TSerialLink> alive(this);
    deliver(); // data that came before the line change goes first
    if (!alive || !m_port->IsOpen() || !m_modemLines)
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
