// SPDX-License-Identifier: MIT
#include "window/LogFind.h"

#include "viewer/CloseKeys.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

// Searches the log from its own text cursor, which both shows the current match and marks where
// the next search begins. The constructor wires Next and Previous to Find, and Open readies the
// box for typing. A hit emits found(), so that a listener can keep the log on it. The log is held
// by reference and must outlive the searches.
TLogFind::TLogFind(QPlainTextEdit &log, QWidget *parent) : QDialog(parent, Qt::Tool), log_(log)
{
    setObjectName(QStringLiteral("LogFind"));
    setWindowTitle(QStringLiteral("Find in Log"));
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("FindText"));
    auto *label = new QLabel(QStringLiteral("F&ind:"), this);
    label->setObjectName(QStringLiteral("FindLabel"));
    label->setBuddy(text_);
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("FindMatchCase"));
    auto *next = new QPushButton(QStringLiteral("&Next"), this);
    next->setObjectName(QStringLiteral("FindNext"));
    next->setDefault(true);
    auto *previous = new QPushButton(QStringLiteral("&Previous"), this);
    previous->setObjectName(QStringLiteral("FindPrevious"));
    // Otherwise Previous, once focused, would become the default button and take Enter from Next.
    previous->setAutoDefault(false);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("FindStatus"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(text_, 0, 1, 1, 2);
    layout->addWidget(next, 0, 3);
    layout->addWidget(previous, 0, 4);
    layout->addWidget(matchCase_, 1, 1);
    layout->addWidget(status_, 1, 2, 1, 2);
    layout->addWidget(MakeCloseButton(*this), 1, 4);
    connect(next, &QPushButton::clicked, this, [this] { Find(false); });
    connect(previous, &QPushButton::clicked, this, [this] { Find(true); });
    // The status tells of the last search, so it goes once the text differs.
    connect(text_, &QLineEdit::textChanged, status_, &QLabel::clear);
}

void TLogFind::Open()
{
    show();
    raise();
    activateWindow();
    text_->setFocus();
    text_->selectAll();
}

bool TLogFind::Find(bool backward)
{
    const QString text = text_->text();
    status_->clear();
    if (text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (matchCase_->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (log_.find(text, flags)) {
        emit found();
        return true;
    }
    // Once past the last match, the search goes on from the other end, and says so.
    const QTextCursor kept = log_.textCursor();
    QTextCursor wrapped(log_.document());
    // With matches at 10 and 50 and the one at 50 selected, Next finds nothing further, restarts
    // at 0 and selects 10. A sole match is found again this way and also counts as wrapped.
    wrapped.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    log_.setTextCursor(wrapped);
    if (log_.find(text, flags)) {
        status_->setText(backward ? QStringLiteral("Wrapped past the start") : QStringLiteral("Wrapped past the end"));
        emit found();
        return true;
    }
    // The second try moved the log's cursor, so a failed search puts the user's selection back.
    log_.setTextCursor(kept);
    status_->setText(QStringLiteral("Not found"));
    return false;
}
