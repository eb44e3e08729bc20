// SPDX-License-Identifier: MIT
// The Tools menu's small dialogs on the real window: Read and Write Options say, during a job,
// that a change waits for the next job; Error Marker refuses spaces alone and has a way back to
// the drive's usual marker.
#include "WindowHarness.h"

#include "DiskFixture.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the steps in the dialog the action opens, then closes it as it stands.
void InDialog(QAction *action, const std::function<void(QDialog &)> &steps)
{
    QTimer::singleShot(0, [&] {
        WaitUntil([] { return qobject_cast<QDialog *>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        steps(*dialog);
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    action->trigger();
}

// The note that a change waits for the next job; empty when the dialog shows none.
QString AppliesWhen(QAction *action)
{
    QString text;
    InDialog(action, [&](QDialog &dialog) {
        if (const auto *note = dialog.findChild<QLabel *>(QStringLiteral("AppliesWhen")))
            text = note->text();
    });
    return text;
}

class ToolsDialogs : public TDiskFixture {
protected:
    ToolsDialogs() : TDiskFixture(1, 1, 4, 21) {}
};

} // namespace

// Read Options' fields have mnemonics on their labels. A running job keeps the options it started
// with (its plan holds them): the dialogs say so during a job, and only then.
TEST_F(ToolsDialogs, OptionsOpenedDuringAJobSayAChangeWaitsForTheNextJob)
{
    SimDrive drive(DriveArgs({"--stop-after", "3"}));
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    QStringList labels;
    InDialog(window->ReadOptions1, [&](QDialog &dialog) {
        auto *form = dialog.findChild<QFormLayout *>();
        for (const char *name : {"RetryCount", "SkipAfter"})
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(dialog.findChild<QSpinBox *>(name))))
                labels << label->text() + (label->buddy() == dialog.findChild<QSpinBox *>(name) ? "" : " (no buddy)");
    });
    EXPECT_EQ(labels, QStringList({"&Retry bad sectors", "&Skip ahead after"}));
    EXPECT_EQ(AppliesWhen(window->ReadOptions1), "");
    EXPECT_EQ(AppliesWhen(window->WriteOptions1), "");

    ASSERT_TRUE(Connect(*window, drive.portPath()));
    FillRange(*window, {"0", "0", "0", "0", "3"});
    StartJob(*window, 0);
    ASSERT_TRUE(WaitUntil([&] { return drive.received().contains("r,000,1"); }));
    EXPECT_EQ(AppliesWhen(window->ReadOptions1), "A job is running: a change applies from the next read job on; the "
                                                 "running job keeps the options it started with.");
    EXPECT_EQ(AppliesWhen(window->WriteOptions1), "A job is running: a change applies from the next write job on; the "
                                                  "running job keeps the options it started with.");
    window->StopJob1->trigger();
}

// Spaces alone would be kept as no marker at all: they are refused and the dialog opens again.
// Default puts the drive's usual marker back in the field.
TEST_F(ToolsDialogs, ErrorMarkerRefusesSpacesAloneAndDefaultGivesBackError)
{
    auto window = MakeWindow();
    TModalAnswerer answerer;
    int opened = 0;
    QString afterDefault;
    // Polled, not waited for: the dialog opens again only once the refusal's box has closed.
    QTimer answer;
    answer.setInterval(2);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (++opened == 1) {
            dialog->setTextValue("   ");
        } else {
            dialog->setTextValue("Fault");
            dialog->findChild<QPushButton *>(QStringLiteral("DefaultMarker"))->click();
            afterDefault = dialog->textValue();
        }
        dialog->accept();
    });
    answer.start();
    window->ErrorMarker1->trigger();
    answer.stop();
    EXPECT_EQ(opened, 2);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, "Error Marker");
    EXPECT_EQ(answerer.boxes[0].text,
              "A marker of spaces alone is not kept. An empty field turns the check off; Default gives back \"Error\"");
    EXPECT_EQ(afterDefault, "Error");
    EXPECT_EQ(window->JobNow().Marker, "Error");
}
