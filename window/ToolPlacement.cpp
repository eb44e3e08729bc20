// SPDX-License-Identifier: MIT
#include "window/ToolPlacement.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

QRect GlobalRect(const QWidget &widget)
{
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

// The free area of the screen the main window stands on most.
QRect ScreenOf(const QWidget &main)
{
    const QScreen *screen = QGuiApplication::screenAt(main.frameGeometry().center());
    if (!screen)
        screen = main.screen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), main.frameGeometry().size());
}

} // namespace

QRect PlaceBeside(const QRect &screen, const QRect &mainFrame, const QRect &keep, const QRect &log, const QSize &frame,
                  const QSize &least)
{
    const int width = std::min(frame.width(), screen.width()), height = std::min(frame.height(), screen.height());
    // Along the main window, as far as the screen lets it.
    const int top = std::clamp(mainFrame.top(), screen.top(), screen.bottom() + 1 - height);
    const int left = std::clamp(mainFrame.left(), screen.left(), screen.right() + 1 - width);
    const int right = screen.right() - mainFrame.right(), before = mainFrame.left() - screen.left();
    const int below = screen.bottom() - mainFrame.bottom();
    if (right >= width)
        return {mainFrame.right() + 1, top, width, height};
    if (before >= width)
        return {mainFrame.left() - width, top, width, height};
    if (below >= height)
        return {left, mainFrame.bottom() + 1, width, height};
    // Narrower or lower than wished beside the main window is better than over it.
    if (std::max(right, before) >= least.width())
        return right >= before ? QRect(mainFrame.right() + 1, top, right, height)
                               : QRect(screen.left(), top, before, height);
    if (below >= least.height())
        return {left, mainFrame.bottom() + 1, width, below};
    // Over the log's edge on the side with more room, as little of it as will do, below what
    // must stay in view and no lower than the log.
    const int roomTop = std::max(log.top(), keep.bottom() + 1);
    QRect room = right >= before ? QRect(QPoint(log.left(), roomTop), QPoint(screen.right(), log.bottom()))
                                 : QRect(QPoint(screen.left(), roomTop), QPoint(log.right(), log.bottom()));
    room = room.intersected(screen);
    if (room.isEmpty())
        room = QRect(screen.left(), std::min(keep.bottom() + 1, screen.bottom()), screen.width(), 1);
    const QSize fitted(std::min(frame.width(), room.width()), std::min(frame.height(), room.height()));
    const int x = right >= before ? room.right() + 1 - fitted.width() : room.left();
    return {x, room.top(), fitted.width(), fitted.height()};
}

bool OnSomeScreen(const QRect &frame)
{
    // The strip a user drags a window by: its top 24 pixels, at least 48 by 16 of them in view.
    const QRect grip(frame.left(), frame.top(), frame.width(), std::min(24, frame.height()));
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect seen = grip.intersected(screen->availableGeometry());
        if (seen.width() >= std::min(48, grip.width()) && seen.height() >= std::min(16, grip.height()))
            return true;
    }
    return false;
}

TToolPlacement::TToolPlacement(QWidget &tool, QWidget &main, QWidget &keepTop, QWidget &keepFields, QWidget &log,
                               QString key)
    : QObject(&tool), tool_(tool), main_(main), keepTop_(keepTop), keepFields_(keepFields), log_(log), key_(std::move(key))
{
    tool_.installEventFilter(this);
    main_.installEventFilter(this);
}

QRect TToolPlacement::Remembered(const QString &key)
{
    const auto settings = AppSettings();
    const QRect kept = settings->value(SettingsKeys::kToolPlaces + QLatin1Char('/') + key).toRect();
    return kept.isValid() ? kept : QRect();
}

void TToolPlacement::Open()
{
    if (!placed_)
        Place();
    placed_ = true;
    tool_.show();
    tool_.raise();
    tool_.activateWindow();
}

void TToolPlacement::Place()
{
    // Kept as the frame's corner and the window's inner size, as move() and resize() take them.
    const QRect kept = Remembered(key_);
    // The frame's margins, known once the window manager has framed the window; the main
    // window's until then.
    const QRect mainFrame = main_.frameGeometry(), mainInner = main_.geometry();
    const QMargins margins(mainInner.left() - mainFrame.left(), mainInner.top() - mainFrame.top(),
                           mainFrame.right() - mainInner.right(), mainFrame.bottom() - mainInner.bottom());
    if (kept.isValid() && OnSomeScreen(QRect(kept.topLeft(), kept.size().grownBy(margins)))) {
        tool_.move(kept.topLeft());
        tool_.resize(kept.size());
        return;
    }
    const QRect keep = GlobalRect(keepTop_).united(GlobalRect(keepFields_));
    const QSize least = tool_.minimumSizeHint().grownBy(margins);
    const QSize wanted = tool_.size().grownBy(margins).expandedTo(least);
    const QRect frame = PlaceBeside(ScreenOf(main_), mainFrame, keep, GlobalRect(log_), wanted, least);
    tool_.move(frame.topLeft());
    tool_.resize(frame.size().shrunkBy(margins).expandedTo(tool_.minimumSizeHint()));
}

void TToolPlacement::Keep() const
{
    AppSettings()->setValue(SettingsKeys::kToolPlaces + QLatin1Char('/') + key_, QRect(tool_.pos(), tool_.size()));
}

bool TToolPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && placed_) {
        // The main window closing takes its open tools with it: their places are kept then too.
        if (watched == &tool_ || (watched == &main_ && tool_.isVisible()))
            Keep();
        if (watched == &tool_ && main_.isVisible()) {
            main_.raise();
            main_.activateWindow();
        }
    }
    return QObject::eventFilter(watched, event);
}
