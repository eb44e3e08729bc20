// SPDX-License-Identifier: MIT
#include "console/ConsoleLink.h"

#include "link/SerialLink.h"

#include <QMetaObject>

// Wires a serial link to its job engine and the engine's notices to the front end's event loop;
// closing shuts the port before unhooking the engine.
TConsoleLink::TConsoleLink(TSerialLink &link, QObject *context, std::function<void()> look)
    : link_(link), engine_(link)
{
    link_.SetReceiver(&engine_);
    engine_.SetNotify([context, look = std::move(look)] { QMetaObject::invokeMethod(context, look, Qt::QueuedConnection); });
}

TConsoleLink::~TConsoleLink()
{
    Close();
}

void TConsoleLink::Close()
{
    link_.PortClose();
    link_.SetReceiver(nullptr);
}
