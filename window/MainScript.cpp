// Tools > Run Script...: a text file of command lines sent one per prompt, as a job sends its
// items, the drive's answers in the log as on the console. It runs only while connected and
// never beside a job; Stop Job ends it.
#include "window/Main.h"

#include "link/SerialLink.h"
#include "transfer/CommandScript.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <filesystem>

void TMainForm::BuildScriptTools()
{
    RunScript1 = Tools->addAction(QStringLiteral("Run &Script..."));
    RunScript1->setObjectName(QStringLiteral("RunScript1"));
    Bind(RunScript1, &QAction::triggered, &TMainForm::RunScript1Click);
}

void TMainForm::RunScript1Click()
{
    if (engine_->JobRunning())
        return ShowMessage("A script cannot run beside a job: Tools > Stop Job (Ctrl+.) ends the job first");
    if (!SerialLink1->PortConnected())
        return ShowMessage("Connect first: a script goes to the drive through the open port");

    // A dialog of its own each time, as for the source file.
    QFileDialog dialog(this, QStringLiteral("Run Script"));
    dialog.setObjectName(QStringLiteral("ScriptDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Scripts (*.txt *.scr)"), QStringLiteral("All files (*)")});
    if (!scriptFolder_.isEmpty())
        dialog.setDirectory(scriptFolder_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    scriptFolder_ = QFileInfo(path).absolutePath();

    const std::string shown = QDir::toNativeSeparators(path).toStdString();
    std::vector<TScriptLine> lines = LoadScript(std::filesystem::path(path.toStdU16String()), shown);
    // The user may have run a job or closed the port while the dialog was open.
    if (engine_->JobRunning() || !SerialLink1->PortConnected())
        return;
    engine_->ArmScript(std::move(lines), shown);
    ShowQueued();
    JobStarted();
}
