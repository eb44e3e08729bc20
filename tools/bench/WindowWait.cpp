// SPDX-License-Identifier: MIT
#include "WindowWait.h"

#include "window/Main.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace bench {

// Waits by spinning a local event loop with a polling timer, so the window keeps painting and
// taking input.
bool WaitFor(const std::function<bool()> &pred, int timeoutMs)
{
    if (pred())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    // A false result means pred still failed in the last test below, made after the loop ended.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return pred();
}

QString LastLogLine(const TMainForm &window)
{
    return window.Memo1->document()->lastBlock().text();
}

} // namespace bench
