// SPDX-License-Identifier: MIT
#pragma once
// Drives the real main window on the offscreen platform: waits on the event loop, answers the
// modal boxes and the file dialog the program opens, and connects it to a simulated drive.

#include "window/Main.h"

#include <QMessageBox>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <ostream>
#include <memory>
#include <vector>

// Readable test failures for texts and lists of texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Runs the event loop until pred holds or timeoutMs passes; gives pred's last value.
bool WaitUntil(const std::function<bool()> &pred, int timeoutMs = 15000);
// Runs the event loop for about ms milliseconds.
void Pump(int ms);

struct TBoxSeen {
    QString title, text;
    QMessageBox::Icon icon;
    QStringList buttons; // the captions, sorted
    QString defaultButton; // the caption Enter presses, if any
    QString detail;        // the informative text below the text
};

// Closes every message box the program opens and records it: a box with one button with it,
// a question with the button named by choice (none such: the box is cancelled), the question
// before a write with writeAnswer. Answers the
// file dialog with the path given (empty: cancel).
class TModalAnswerer {
public:
    TModalAnswerer();
    std::vector<TBoxSeen> boxes;
    QString choice;
    // The question before a write, kept apart from the other boxes and answered with
    // writeAnswer: "&Write" unless a test says otherwise.
    std::vector<TBoxSeen> writeQuestions;
    QString writeAnswer = QStringLiteral("&Write");
    QString sourceFile;
    int fileDialogs = 0;
    QStringList dialogFolders; // the folder each file dialog opened in
    QStringList dialogNames;   // the file name each file dialog offered, before it is answered
    std::vector<QSize> dialogSizes; // the size each file dialog opened at
    // Called just before a box is closed, e.g. to check what was held back meanwhile.
    std::function<void(const TBoxSeen &)> onBox;

private:
    QTimer timer_;
};

// A main window created with the given ports (':'-separated) offered as the system's own,
// and shown: through KORVANE_PORTS on Linux, the registry's port list on Windows.
std::unique_ptr<TMainForm> MakeWindow(const QString &ports = {});
void OfferPorts(const QString &ports);
// A port name that is no device of this machine.
extern const char *const kMissingPort;
// The program in a process of its own, built beside the test.
QString JobRunnerPath();
// Picks the port, clicks Connect; true when the window is in its open state.
bool Connect(TMainForm &window, const QString &port);
// Types a line into the command line and presses Enter.
void TypeLine(TMainForm &window, const QString &line);
// The log's text, lines separated by '\n'.
QString LogText(const TMainForm &window);

// The address fields in the order a user must type them (the start fields overwrite the end ones).
struct TRange {
    QString track, endTrack, head, startSector, endSector, buffer = QStringLiteral("0");
};
void FillRange(TMainForm &window, const TRange &range);
// Chooses Read (0) or Write (1), presses Enter T, waits for its prompt, presses Start.
void StartJob(TMainForm &window, int command);
