// SPDX-License-Identifier: MIT
#include "viewer/ReceivedBytesWindow.h"

#include "viewer/CloseKeys.h"
#include "viewer/HexDump.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <utility>

namespace {

constexpr std::size_t kHeldMost = std::size_t{TReceivedBytesWindow::kLines} * 16;

} // namespace

TReceivedBytesWindow::TReceivedBytesWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ReceivedBytesWindow"));
    setWindowTitle(QStringLiteral("Received Bytes"));
    dump_ = new QPlainTextEdit(this);
    dump_->setObjectName(QStringLiteral("ReceivedDump"));
    dump_->setReadOnly(true);
    dump_->setUndoRedoEnabled(false);
    dump_->setLineWrapMode(QPlainTextEdit::NoWrap);
    dump_->setMaximumBlockCount(kLines);
    dump_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A whole line in view: narrower, the characters' column is cut off.
    dump_->setMinimumWidth(dump_->fontMetrics().horizontalAdvance(HexDumpLine(0, std::string(16, ' ')))
                           + 2 * dump_->frameWidth() + 2 * static_cast<int>(dump_->document()->documentMargin())
                           + dump_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    dump_->installEventFilter(this);
    auto *copy = new QPushButton(QStringLiteral("&Copy"), this);
    copy->setObjectName(QStringLiteral("CopyDump"));
    // The selection, or the whole dump when nothing is selected.
    connect(copy, &QPushButton::clicked, this, [this] {
        const QString selected = dump_->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QApplication::clipboard()->setText(selected.isEmpty() ? dump_->toPlainText() : selected);
    });
    follow_ = new QPushButton(QStringLiteral("&Follow"), this);
    follow_->setObjectName(QStringLiteral("FollowDump"));
    follow_->setCheckable(true);
    follow_->setChecked(true);
    connect(follow_, &QPushButton::toggled, this, [this](bool on) { SetFollowing(on); });
    held_ = new QLabel(this);
    held_->setObjectName(QStringLiteral("DumpHeld"));
    // The user's own scrolling: at the end the dump follows, anywhere else it stays. A drag or
    // the wheel tells at once; the dump's own keys (Page Up) move the bar without a word, so a
    // step of the bar is looked at once done, and the place once more before new bytes.
    QScrollBar *bar = dump_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { Check(); });
    connect(bar, &QScrollBar::actionTriggered, this,
            [this] { QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(follow_);
    buttons->addWidget(held_, 1);
    buttons->addWidget(copy);
    buttons->addWidget(MakeCloseButton(*this));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dump_, 1);
    layout->addLayout(buttons);
    resize(640, 420);
}

void TReceivedBytesWindow::SetFollowing(bool on)
{
    if (on == following_)
        return;
    following_ = on;
    const QScrollBar *bar = dump_->verticalScrollBar();
    // Stopped at the end (Follow unchecked there): the end is no sign of wanting to follow
    // until the view has left this place.
    stoppedAt_ = !on && bar->value() == bar->maximum() ? bar->value() : -1;
    follow_->setChecked(on);
    if (!on)
        return;
    const std::string held = std::exchange(heldBytes_, {});
    Show(heldAt_, held);
    held_->clear();
    scrolling_ = true;
    dump_->verticalScrollBar()->setValue(dump_->verticalScrollBar()->maximum());
    scrolling_ = false;
}

void TReceivedBytesWindow::Check()
{
    if (scrolling_)
        return;
    const QScrollBar *bar = dump_->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    if (following_ && !atEnd)
        SetFollowing(false);
    else if (!following_ && atEnd && bar->value() != stoppedAt_)
        SetFollowing(true);
}

void TReceivedBytesWindow::Append(std::uint64_t first, std::string_view bytes)
{
    if (bytes.empty())
        return;
    Check();
    if (following_) {
        Show(first, bytes);
        scrolling_ = true;
        dump_->verticalScrollBar()->setValue(dump_->verticalScrollBar()->maximum());
        scrolling_ = false;
    } else {
        // Held back, so that the lines in view do not move while the ring drops the oldest.
        if (heldBytes_.empty() || first != heldAt_ + heldBytes_.size()) {
            heldBytes_.clear();
            heldAt_ = first;
        }
        heldBytes_.append(bytes);
        if (heldBytes_.size() > kHeldMost) {
            const std::size_t drop = heldBytes_.size() - kHeldMost;
            heldBytes_.erase(0, drop);
            heldAt_ += drop;
        }
        ShowHeld();
    }
    end_ = first + bytes.size();
}

void TReceivedBytesWindow::ShowHeld()
{
    held_->setText(QStringLiteral("%1 new bytes not shown").arg(QLocale().toString(qulonglong(heldBytes_.size()))));
}

void TReceivedBytesWindow::Show(std::uint64_t first, std::string_view bytes)
{
    if (bytes.empty())
        return;
    scrolling_ = true;
    if (first != shownEnd_) {
        dump_->clear();
        partial_.clear();
        partialAt_ = first;
    }
    // The short last line is written again with the bytes that complete it.
    std::string pending = std::move(partial_);
    std::uint64_t at = pending.empty() ? first : partialAt_;
    if (!pending.empty()) {
        QTextCursor last(dump_->document()->lastBlock());
        last.select(QTextCursor::BlockUnderCursor);
        last.removeSelectedText();
    }
    pending.append(bytes);
    QString lines;
    std::size_t done = 0;
    for (; pending.size() - done >= 16; done += 16, at += 16) {
        if (!lines.isEmpty())
            lines += QLatin1Char('\n');
        lines += HexDumpLine(at, std::string_view(pending).substr(done, 16));
    }
    partial_ = pending.substr(done);
    partialAt_ = at;
    if (!partial_.empty()) {
        if (!lines.isEmpty())
            lines += QLatin1Char('\n');
        lines += HexDumpLine(at, partial_);
    }
    // After a cleared line the document holds an empty block to fill; otherwise a new one.
    if (dump_->document()->isEmpty() || (dump_->document()->blockCount() == 1 && dump_->document()->firstBlock().text().isEmpty())) {
        dump_->setPlainText(lines);
    } else {
        QTextCursor end(dump_->document());
        end.movePosition(QTextCursor::End);
        if (!end.block().text().isEmpty())
            end.insertBlock();
        end.insertText(lines);
    }
    shownEnd_ = first + bytes.size();
    scrolling_ = false;
}

bool TReceivedBytesWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dump_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Home) {
            dump_->verticalScrollBar()->setValue(0);
            SetFollowing(false); // already so unless the dump is shorter than the view
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_End) {
            SetFollowing(true);
            dump_->verticalScrollBar()->setValue(dump_->verticalScrollBar()->maximum());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TReceivedBytesWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit hidden();
}
