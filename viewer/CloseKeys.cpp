// SPDX-License-Identifier: MIT
#include "viewer/CloseKeys.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

// Ties the keys, and the button MakeCloseButton adds, to the same QWidget::close, so a window's
// closeEvent can still refuse.
void AddCloseKeys(QWidget &window)
{
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    // Ctrl+F4 on Windows; on Linux it is Ctrl+W again, and one key may not be bound twice.
    for (const QKeySequence &close : QKeySequence::keyBindings(QKeySequence::Close))
        if (!keys.contains(close))
            keys << close;
    for (const QKeySequence &key : keys) {
        auto *shortcut = new QShortcut(key, &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, &QWidget::close);
    }
}

// Call this instead of AddCloseKeys, not as well: a key bound twice is ambiguous to Qt, and
// activated no longer fires.
QPushButton *MakeCloseButton(QWidget &window)
{
    AddCloseKeys(window);
    auto *button = new QPushButton(QStringLiteral("Close"), &window);
    button->setObjectName(QStringLiteral("CloseTool"));
    // Inside a QDialog, an auto-default button could take Enter and close the window.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, &window, &QWidget::close);
    return button;
}
