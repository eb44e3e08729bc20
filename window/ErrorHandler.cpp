#include "window/ErrorHandler.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <exception>

void ShowErrorBox(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), WithFullStop(message),
                    QMessageBox::Ok);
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
    if (report == TErrorReport::Now)
        ShowErrorBox(message);
    else
        QTimer::singleShot(0, qApp, [message] { ShowErrorBox(message); });
}
