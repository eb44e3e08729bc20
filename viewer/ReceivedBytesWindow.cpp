#include "viewer/ReceivedBytesWindow.h"

#include "viewer/HexDump.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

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
    auto *copy = new QPushButton(QStringLiteral("&Copy"), this);
    copy->setObjectName(QStringLiteral("CopyDump"));
    // The selection, or the whole dump when nothing is selected.
    connect(copy, &QPushButton::clicked, this, [this] {
        const QString selected = dump_->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QApplication::clipboard()->setText(selected.isEmpty() ? dump_->toPlainText() : selected);
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dump_, 1);
    layout->addLayout(buttons);
    resize(640, 420);
}

void TReceivedBytesWindow::Append(std::uint64_t first, std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (first != end_) {
        dump_->clear();
        partial_.clear();
        partialAt_ = first;
    }
    const QScrollBar *bar = dump_->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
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
    end_ = first + bytes.size();
    if (atEnd)
        dump_->verticalScrollBar()->setValue(dump_->verticalScrollBar()->maximum());
}

void TReceivedBytesWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit hidden();
}
