// SPDX-License-Identifier: MIT
// Start-up: the command line's --help and --version, the application, the main window, the grid
// viewer (hidden), the message loop.
#include "window/AppIdentity.h"
#include "window/Main.h"
#include "window/StartOptions.h"
#include "viewer/Unit1.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before QApplication, which needs a display.
    if (const std::optional<int> status = AnswerStartOptions(arguments))
        return *status;

    QApplication app(argc, argv);
    NameApplication();

    TMainForm mainForm;
    // Created after the main window and destroyed before it.
    TForm1 viewer([&mainForm] { return mainForm.RedactorText; });
    viewer.setAttribute(Qt::WA_QuitOnClose, false); // closing the main window ends the program
    mainForm.Form1 = &viewer;

    mainForm.ShowCentred();
    return app.exec();
}
