// SPDX-License-Identifier: MIT
#include "WindowHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include "link/SerialLink.h"

// Lets a test drive the real window from its own thread by running the event loop in short slices
// until a condition holds or time is up. Message boxes and file dialogs block their caller in a
// nested event loop, so TModalAnswerer works from a timer, which still fires there; it must exist
// before the action that opens one. The remaining helpers act on the form's widgets directly, and
// StartJob builds on WaitUntil and LogText.
bool WaitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        // Asked once more, since the last slice of events may have made it true just as time ran
        // out.
        if (clock.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending, so without this pause the loop
        // would spin a core.
        QThread::usleep(200);
    }
    return true;
}

void Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(500);
    }
}

TModalAnswerer::TModalAnswerer()
{
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // A box not yet shown is left for the next tick, 2 ms later.
            if (!box->isVisible())
                return;
            QStringList captions;
            for (const QAbstractButton *button : box->buttons())
                captions << button->text();
            // Sorted, so a test's expected list doesn't depend on the platform's button order.
            captions.sort();
            const bool writeQuestion = captions.contains(QStringLiteral("&Write"));
            std::vector<TBoxSeen> &seen = writeQuestion ? writeQuestions : boxes;
            seen.push_back({box->windowTitle(), box->text(), box->icon(), captions,
                            box->defaultButton() ? box->defaultButton()->text() : QString(), box->informativeText()});
            // The box is already recorded and still open here, so the callback can inspect the
            // program while it is held up.
            if (onBox)
                onBox(seen.back());
            if (captions.size() == 1) {
                box->accept();
                return;
            }
            const QString answer = writeQuestion ? writeAnswer : choice;
            for (QAbstractButton *button : box->buttons())
                // A caption's mnemonic marker is no part of its name.
                if (QString(button->text()).remove(QLatin1Char('&')) == QString(answer).remove(QLatin1Char('&'))) {
                    button->click();
                    return;
                }
            // Reached when no caption matches, as with an empty choice.
            box->reject();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (!dialog->isVisible())
                return;
            ++fileDialogs;
            dialogFolders.push_back(dialog->directory().absolutePath());
            const auto *offered = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            dialogNames.push_back(offered ? offered->text() : QString());
            dialogSizes.push_back(dialog->size());
            if (sourceFile.isEmpty()) {
                dialog->reject();
            } else {
                // The full path typed into the name field, as a user would: it does not depend
                // on the dialog's folder view having loaded yet.
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(sourceFile);
                else
                    dialog->selectFile(sourceFile);
                // QFileDialog's accept is protected; called through QDialog it is public, and
                // being virtual still runs QFileDialog's own.
                static_cast<QDialog *>(dialog)->accept();
            }
        }
    });
    timer_.start();
}

std::unique_ptr<TMainForm> MakeWindow(const QString &ports)
{
    OfferPorts(ports);
    auto window = std::make_unique<TMainForm>();
    window->show();
    return window;
}

bool Connect(TMainForm &window, const QString &port)
{
    // A port not in the list gives index -1, which leaves nothing selected.
    window.cbPort->setCurrentIndex(window.cbPort->findText(port));
    window.btnConnect->click();
    return window.btnDisconnect->isEnabled();
}

void TypeLine(TMainForm &window, const QString &line)
{
    window.Edit1->setText(line);
    // setText alone doesn't emit this signal, so it is raised by hand, needing no focus or key
    // event.
    emit window.Edit1->returnPressed();
}

QString LogText(const TMainForm &window)
{
    return window.Memo1->toPlainText();
}

void FillRange(TMainForm &window, const TRange &range)
{
    window.edTrack->setText(range.track);
    window.edEndTrack->setText(range.endTrack);
    window.edHead->setText(range.head);
    window.edStartSector->setText(range.startSector);
    window.edEndSector->setText(range.endSector);
    window.edBuffer->setText(range.buffer);
}

void StartJob(TMainForm &window, int command)
{
    window.cbCommand->setCurrentIndex(command);
    window.Button3->click();
    // Like a user, wait for the drive's answer to Ctrl-Z before starting.
    if (window.SerialLink1->PortConnected())
        WaitUntil([&] { return LogText(window).endsWith("T>"); }, 5000);
    window.Button4->click();
}
