#pragma once
// Tools > Received Bytes: the last bytes received as a hex dump that follows new data, with Copy.
// It is given the stream in pieces, each from an offset on; a piece that does not join the one
// before (older bytes gone meanwhile) starts the dump anew.

#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

class QPlainTextEdit;

class TReceivedBytesWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLines = 4096; // 64 KiB of 16-byte lines

    explicit TReceivedBytesWindow(QWidget *parent = nullptr);
    // Where the next piece is to start to join the dump shown.
    std::uint64_t End() const { return end_; }
    void Append(std::uint64_t first, std::string_view bytes);
    QPlainTextEdit *Dump() const { return dump_; }

signals:
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QPlainTextEdit *dump_ = nullptr;
    std::uint64_t end_ = 0;
    std::uint64_t partialAt_ = 0; // the offset of the last line's first byte while it is short
    std::string partial_;         // that line's bytes, fewer than 16
};
