// SPDX-License-Identifier: MIT
#include "ReadOptionsSetter.h"

#include "WindowHarness.h"

#include <QApplication>
#include <QDialog>
#include <QSpinBox>
#include <QTimer>

// Queues a callback that changes and accepts the modal dialog, then triggers the action that opens
// it; the result stays -1 if no such spin box is found.
int SetReadOption(TMainForm &window, const char *option, int value)
{
    int shown = -1;
    QTimer::singleShot(0, [&] {
        WaitUntil([] { return qobject_cast<QDialog *>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *count = dialog ? dialog->findChild<QSpinBox *>(QString::fromLatin1(option)) : nullptr;
        if (!count)
            return;
        shown = count->value();
        // QSpinBox clamps a value outside its range without an error.
        count->setValue(value);
        dialog->accept();
    });
    window.ReadOptions1->trigger();
    return shown;
}
