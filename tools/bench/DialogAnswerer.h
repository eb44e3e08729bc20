// SPDX-License-Identifier: MIT
// Answers the modal boxes and the file dialog the window opens, the moment
// they are shown: a box is closed with OK, the question before a write is
// answered "&Write", the question about existing track files "Resume" when resume is set, the
// file dialog gets the source file. Watches Show events instead of polling, so it costs the event loop
// nothing while a job runs.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class TDialogAnswerer : public QObject {
public:
    // Installs itself on the application.
    TDialogAnswerer();
    ~TDialogAnswerer() override;

    // The file the file dialog is given; empty: the dialog is cancelled.
    QString sourceFile;
    // Existing track files are resumed, not a box to close.
    bool resume = false;
    // Called with the text of each box as it is shown, before it is closed; the
    // question before a write is not one of them.
    std::function<void(const QString &text)> onBox;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
