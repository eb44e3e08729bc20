// SPDX-License-Identifier: MIT
#include "DialogAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

TDialogAnswerer::TDialogAnswerer()
{
    qApp->installEventFilter(this);
}

TDialogAnswerer::~TDialogAnswerer()
{
    qApp->removeEventFilter(this);
}

bool TDialogAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show)
        return false;
    // Closed from the dialog's own event loop, once exec() runs it.
    if (auto *box = qobject_cast<QMessageBox *>(watched)) {
        // The question before a write is answered "&Write": the benchmark writes what it set up;
        // the one about existing track files "Resume" when that is what the phase measures.
        for (QAbstractButton *button : box->buttons())
            if (button->text() == QLatin1String("&Write") || (resume && button->text() == QLatin1String("&Resume"))) {
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                return false;
            }
        if (onBox)
            onBox(box->text());
        QMetaObject::invokeMethod(box, [box] { box->accept(); }, Qt::QueuedConnection);
    } else if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
        const QString file = sourceFile;
        QMetaObject::invokeMethod(
            dialog,
            [dialog, file] {
                if (file.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(file);
                // selectFile() leaves the name field alone while it has the focus.
                if (dialog->selectedFiles().isEmpty())
                    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                        edit->setText(file);
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it; the dialog still checks the file
            },
            Qt::QueuedConnection);
    }
    return false;
}
