// A read job in a process of its own, for the tests that kill the program mid-job: every text
// the job logs is also written to stdout at once, so the test knows what the log showed.
// With SESSIONLOG the session is logged to that file from the connect on.
// Usage: korvane_jobrunner PORT TRACK ENDTRACK HEAD STARTSECTOR ENDSECTOR [SESSIONLOG]
#include "WindowHarness.h"

#include <QApplication>
#include <cstdio>

namespace {

class TEchoingForm : public TMainForm {
public:
    void AppendLog(const std::string &text) override
    {
        TMainForm::AppendLog(text);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 7 && argc != 8)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane"));
    const QString port = QString::fromLocal8Bit(argv[1]);
    qputenv("KORVANE_PORTS", port.toLocal8Bit());

    TEchoingForm window;
    window.show();
    TModalAnswerer answerer;
    if (!Connect(window, port))
        return 1;
    if (argc == 8) {
        answerer.sourceFile = QString::fromLocal8Bit(argv[7]);
        window.SessionLog1->trigger();
        answerer.sourceFile.clear();
        if (!window.SessionLog1->isChecked())
            return 1;
    }
    FillRange(window, {argv[2], argv[3], argv[4], argv[5], argv[6]});
    StartJob(window, 0);
    WaitUntil([&] { return !answerer.boxes.empty(); }, 600000);
    return 0;
}
