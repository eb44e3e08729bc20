// SPDX-License-Identifier: MIT
#pragma once
// Tools > Received Bytes: the last bytes received as a hex dump that follows new data, with Copy.
// It is given the stream in pieces, each from an offset on; a piece that does not join the one
// before (older bytes gone meanwhile) starts the dump anew.
// It follows only while Follow is on: scrolling away (or Ctrl+Home) turns it off and the view
// keeps its bytes, the new ones held back; Follow, Ctrl+End or scrolling to the end turns it on
// and shows them.

#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TReceivedBytesWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLines = 4096; // 64 KiB of 16-byte lines

    explicit TReceivedBytesWindow(QWidget *parent = nullptr);
    // Where the next piece is to start to join the bytes given so far (shown or held back).
    std::uint64_t End() const { return end_; }
    void Append(std::uint64_t first, std::string_view bytes);
    QPlainTextEdit *Dump() const { return dump_; }
    bool Following() const { return following_; }
    void SetFollowing(bool on);

signals:
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Follows or stops as the view stands: at the end or away from it.
    void Check();
    void Show(std::uint64_t first, std::string_view bytes);
    void ShowHeld();

    QPlainTextEdit *dump_ = nullptr;
    QPushButton *follow_ = nullptr;
    QLabel *held_ = nullptr;
    bool following_ = true;
    bool scrolling_ = false; // the window itself moves the view
    int stoppedAt_ = -1;     // where following was stopped at the end, or -1
    std::uint64_t end_ = 0;
    std::uint64_t shownEnd_ = 0;  // where the shown dump ends
    std::uint64_t partialAt_ = 0; // the offset of the last line's first byte while it is short
    std::string partial_;         // that line's bytes, fewer than 16
    std::uint64_t heldAt_ = 0;    // the offset of the first byte held back
    std::string heldBytes_;       // at most the dump's 64 KiB: older ones would drop out anyway
};
