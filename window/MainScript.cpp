// SPDX-License-Identifier: MIT
// Tools > Run Script...: a text file of command lines sent one per prompt, as a job sends its
// items, the drive's answers in the log as on the console. It runs only while connected and
// never beside a job; Stop Job ends it.
#include "window/Main.h"

#include "window/FileDialogSize.h"
#include "link/SerialLink.h"
#include "transfer/CommandScript.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <exception>
#include <filesystem>

void TMainForm::BuildScriptTools()
{
    RunScript1 = Tools->addAction(QStringLiteral("Run &Script..."));
    RunScript1->setObjectName(QStringLiteral("RunScript1"));
    Bind(RunScript1, &QAction::triggered, &TMainForm::RunScript1Click);
}

// Run Script is offered only while no job (and no script) runs; a job started meanwhile is still
// refused below.
void TMainForm::ShowScriptState()
{
    if (RunScript1)
        RunScript1->setEnabled(!engine_->JobRunning());
}

void TMainForm::RunScript1Click()
{
    const QString title = QStringLiteral("Run Script");
    if (engine_->JobRunning())
        return ShowMessage("A script cannot run beside a job: Tools > Stop Job (Ctrl+.) ends the job first", title);
    if (!SerialLink1->PortConnected())
        return ShowMessage("Connect first: a script goes to the drive through the open port", title);

    // A dialog of its own each time, as for the source file.
    QFileDialog dialog(this, QStringLiteral("Run Script"));
    dialog.setObjectName(QStringLiteral("ScriptDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Scripts (*.txt *.scr)"), QStringLiteral("All files (*)")});
    SizeToShowColumns(dialog);
    if (!scriptFolder_.isEmpty())
        dialog.setDirectory(scriptFolder_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    scriptFolder_ = QFileInfo(path).absolutePath();

    const std::string shown = QDir::toNativeSeparators(path).toStdString();
    // Refused in a box of its own, like the ones above.
    try {
        std::vector<TScriptLine> lines = LoadScript(std::filesystem::path(path.toStdU16String()), shown);
        // The user may have run a job or closed the port while the dialog was open.
        if (engine_->JobRunning() || !SerialLink1->PortConnected())
            return;
        engine_->ArmScript(std::move(lines), shown);
    } catch (const std::exception &error) {
        return ShowErrorBox(QString::fromUtf8(error.what()), title);
    }
    ShowQueued();
    JobStarted();
}
