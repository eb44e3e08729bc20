// SPDX-License-Identifier: MIT
#pragma once
// The find box over the log (Ctrl+F): a tool window of its own, so the main window's layout
// stays as it is. Next and Previous select the match and scroll it into view, wrapping at the
// log's ends (the box says so); Escape, Ctrl+W and Close close it.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TLogFind : public QDialog {
    Q_OBJECT
public:
    TLogFind(QPlainTextEdit &log, QWidget *parent);
    // Shows the box with the text field selected.
    void Open();
    // Finds the next or the previous match from the log's selection; false when there is none.
    bool Find(bool backward);

signals:
    // A match is selected: the log is to stay on it.
    void found();

private:
    QPlainTextEdit &log_;
    QLineEdit *text_ = nullptr;
    QCheckBox *matchCase_ = nullptr;
    QLabel *status_ = nullptr;
};
