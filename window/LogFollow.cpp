// SPDX-License-Identifier: MIT
#include "window/LogFollow.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

TLogFollow::TLogFollow(QPlainTextEdit &log) : QObject(&log), log_(log)
{
    QScrollBar *bar = log_.verticalScrollBar();
    // The scroll bar dragged or the wheel turned tell at once; the log's own keys (Page Up, End)
    // move it without a word, so a step of the bar is looked at once it is done, and the place
    // once more before each new text.
    connect(bar, &QScrollBar::valueChanged, this, [this] { Check(); });
    connect(bar, &QScrollBar::actionTriggered, this,
            [this] { QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection); });
    // The log grown or rewrapped otherwise (the window's width, the log emptied): the end stays in view.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (following_ && !scrolling_)
            ToEnd();
    });
}

void TLogFollow::BindToggle(QAction &toggle)
{
    toggle_ = &toggle;
    toggle.setCheckable(true);
    toggle.setChecked(following_);
    connect(&toggle, &QAction::toggled, this, [this](bool on) { SetFollowing(on); });
}

void TLogFollow::Append(const QString &text)
{
    Check();
    scrolling_ = true;
    QTextCursor end(log_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    scrolling_ = false;
    if (following_)
        ToEnd();
}

void TLogFollow::SetFollowing(bool on)
{
    if (on == following_)
        return;
    following_ = on;
    const QScrollBar *bar = log_.verticalScrollBar();
    // Stopped at the end (a match on the last page, the user's uncheck): the end is no sign of
    // wanting to follow until the view has left this place.
    stoppedAt_ = !on && bar->value() == bar->maximum() ? bar->value() : -1;
    if (toggle_)
        toggle_->setChecked(on);
    if (on)
        ToEnd();
}

void TLogFollow::Check()
{
    if (scrolling_)
        return;
    const QScrollBar *bar = log_.verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    if (following_ && !atEnd)
        SetFollowing(false);
    else if (!following_ && atEnd && bar->value() != stoppedAt_)
        SetFollowing(true);
}

void TLogFollow::ToEnd()
{
    scrolling_ = true;
    log_.verticalScrollBar()->setValue(log_.verticalScrollBar()->maximum());
    scrolling_ = false;
}
