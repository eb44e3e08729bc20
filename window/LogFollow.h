// SPDX-License-Identifier: MIT
#pragma once
// The log keeps new lines in view only while the user lets it: scrolling away from the end or a
// match found in the log stops it, so what the user reads stays put during a job; scrolling back
// to the end, Ctrl+End or Tools > Follow New Lines starts it again.

#include <QObject>
#include <QString>

class QAction;
class QPlainTextEdit;

class TLogFollow : public QObject {
    Q_OBJECT
public:
    explicit TLogFollow(QPlainTextEdit &log);
    // toggle: made checkable, checked while the log follows; the user's check starts following.
    // The log follows from the start, before the menu that holds it is built.
    void BindToggle(QAction &toggle);
    // Adds text at the log's end, in view while following.
    void Append(const QString &text);
    bool Following() const { return following_; }
    void SetFollowing(bool on);

private:
    // Follows or stops as the view stands: at the end or away from it.
    void Check();
    void ToEnd();

    QPlainTextEdit &log_;
    QAction *toggle_ = nullptr;
    bool following_ = true;
    bool scrolling_ = false; // the log is moved by this, not the user
    int stoppedAt_ = -1;     // where following was stopped at the end, or -1
};
