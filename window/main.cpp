// Start-up: the application, the main window, the grid viewer (hidden), the message loop.
#include "window/AppIdentity.h"
#include "window/Main.h"
#include "viewer/Unit1.h"

#include <QApplication>

int main(int argc, char **argv)
{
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
