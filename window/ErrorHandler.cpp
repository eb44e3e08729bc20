// SPDX-License-Identifier: MIT
#include "window/ErrorHandler.h"

#include "transfer/VisibleText.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <exception>

// Shows errors as plain text in a modal box. RunHandler turns whatever a handler throws into such
// a box, at once or later from the event loop.
void ShowErrorBox(const QString &message, const QString &title)
{
    // A control character from outside (a path, a field, a drive's line) is spelled out.
    const QString shown = QString::fromStdString(VisibleText(message.toStdString()));
    QMessageBox box(QMessageBox::Critical, title.isEmpty() ? QApplication::applicationDisplayName() : title,
                    WithFullStop(shown),
                    QMessageBox::Ok);
    // Left to detect the format itself, the box could render a message that looks like HTML as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void RunHandler(const std::function<void()> &handler, TErrorReport report)
{
    QString message;
    try {
        handler();
        return;
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    // The lambda copies the message, as this call has returned before the box opens.
    if (report == TErrorReport::Now)
        ShowErrorBox(message);
    else
        QTimer::singleShot(0, qApp, [message] { ShowErrorBox(message); });
}
