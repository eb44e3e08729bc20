// SPDX-License-Identifier: MIT
#include "WindowPhases.h"

#include "DialogAnswerer.h"
#include "SectorTimeline.h"
#include "WindowWait.h"
#include "Usage.h"
#include "Workload.h"

#include "window/AppSettings.h"
#include "window/SettingsKeys.h"
#include "window/Main.h"
#include "console/JobEngine.h"
#include "transfer/TrackWriter.h"
#include "viewer/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void Put(const char *key, const std::string &value)
{
    std::printf("%s=%s\n", key, value.c_str());
}

void Put(const char *key, double value)
{
    std::printf("%s=%.9g\n", key, value);
}

void Put(const char *key, std::int64_t value)
{
    std::printf("%s=%lld\n", key, static_cast<long long>(value));
}

// The window as main() builds it: the viewer made after it, hidden, and the window shown.
struct TProgram {
    explicit TProgram(const std::string &port)
    {
        qputenv("KORVANE_PORTS", QByteArray::fromStdString(port));
        window = std::make_unique<TMainForm>();
        viewer = std::make_unique<TForm1>([this] { return window->RedactorText; });
        viewer->setAttribute(Qt::WA_QuitOnClose, false);
        window->Form1 = viewer.get();
        window->show();
    }
    ~TProgram()
    {
        window->Form1 = nullptr;
        viewer.reset();
        window.reset();
    }

    bool Connect(const std::string &port)
    {
        window->cbPort->setCurrentIndex(window->cbPort->findText(QString::fromStdString(port)));
        window->btnConnect->click();
        return window->btnDisconnect->isEnabled();
    }

    std::unique_ptr<TMainForm> window;
    std::unique_ptr<TForm1> viewer;
};

void FillRange(TMainForm &window, const TJobRange &range)
{
    // In the order a user must type them: the start fields overwrite the end ones.
    window.edTrack->setText(QStringLiteral("0"));
    window.edEndTrack->setText(QString::fromStdString(Hex(range.lastTrack)));
    window.edHead->setText(QString::fromStdString(Hex(kHead)));
    window.edStartSector->setText(QString::fromStdString(Hex(range.firstSector)));
    window.edEndSector->setText(QString::fromStdString(Hex(range.sectorsPerTrack - 1)));
    window.edBuffer->setText(QStringLiteral("0"));
}

// When the drive received the job's last bytes, in seconds after from: the last change of its
// log of received bytes. Negative, with error set, when the log does not end with the job's
// last "w": then the file's time would be that of something else.
double DriveEndSeconds(const std::string &rxLog, std::chrono::system_clock::time_point from, std::string &error)
{
    struct stat info {};
    std::string bytes;
    if (::stat(rxLog.c_str(), &info) != 0 || !ReadWholeFile(rxLog, bytes)) {
        error = "cannot read the drive's log of received bytes " + rxLog;
        return -1;
    }
    const std::string last = "w," + Hex(kSectorsPerTrack - 1, 3) + ",1\r";
    if (bytes.size() < last.size() || bytes.compare(bytes.size() - last.size(), last.size(), last) != 0) {
        error = "the drive's last received bytes are not the job's last \"" + last.substr(0, last.size() - 1) + "\"";
        return -1;
    }
    const std::chrono::system_clock::time_point modified(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return std::chrono::duration<double>(modified - from).count();
}

// Bytes in the file now; -1 when it cannot be read.
std::int64_t FileSize(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? std::int64_t(info.st_size) : -1;
}

void PutMemory(std::int64_t start)
{
    Put("rss_start", start);
    Put("rss_peak", PeakResidentBytes());
    Put("rss_end", ResidentBytes());
}

int RunJob(const TPhaseArgs &args, bool write)
{
    // What the syncs cost is the benchmark's question, not a user's choice.
    SetDurableCommits(!args.noSyncs);
    QDir::setCurrent(QString::fromStdString(args.dir));
    // The run's own settings, not the user's: every option at its default but those named here.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(args.dir + "/settings"));
    {
        const auto settings = AppSettings();
        settings->setValue(SettingsKeys::kReadSkipAfter, args.skipAfter);
        settings->setValue(SettingsKeys::kWriteVerify, args.verify);
        settings->setValue(SettingsKeys::kWriteSkipSame, args.skipSame);
    }
    TProgram program(args.port);
    TMainForm &window = *program.window;
    TDialogAnswerer answerer;
    answerer.sourceFile = QString::fromStdString(args.source);
    answerer.resume = args.resume;

    QEventLoop loop;
    QString box;
    Clock::time_point boxAt {};
    answerer.onBox = [&](const QString &text) {
        if (box.isEmpty()) {
            box = text;
            boxAt = Clock::now();
        }
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    };

    if (!program.Connect(args.port)) {
        Put("error", "cannot connect: " + box.toStdString());
        return 1;
    }
    FillRange(window, RangeOf(args.sectors, args.sectorsPerTrack > 0 ? args.sectorsPerTrack : kSectorsPerTrack));
    window.cbCommand->setCurrentIndex(write ? 1 : 0);
    window.Button3->click();
    // A wait for the drive, not a measure: a machine busy with other work must not fail the job here.
    if (!WaitFor([&] { return LastLogLine(window).endsWith(QStringLiteral("T>")); }, 30000)) {
        Put("error", std::string("no prompt within 30 s after Enter T"));
        return 1;
    }

    const bool peakReset = ResetPeakResident();
    const std::int64_t rssStart = ResidentBytes();
    const auto start = Clock::now();
    const auto startWall = std::chrono::system_clock::now(); // the clock the file times are in
    // Every thread of the program: the job runs on the port's own thread, not the GUI thread.
    const double cpuStart = ProcessCpuSeconds();
    // The benchmark's own load, not the program's: the GUI thread held as a slow paint or a
    // stalled desktop would hold it, at 3, 6, 9 ... s after the click, 2 s each time. What the
    // drive received meanwhile shows whether the job went on inside the blocks.
    struct TBlock {
        double from = 0, to = 0;
        std::int64_t bytesFrom = 0, bytesTo = 0;
    };
    std::vector<TBlock> blocks;
    const std::int64_t rxStart = args.rxLog.empty() ? 0 : FileSize(args.rxLog);
    QTimer blocker;
    blocker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&blocker, &QTimer::timeout, [&] {
        TBlock block;
        block.from = Seconds(start, Clock::now());
        block.bytesFrom = FileSize(args.rxLog);
        QThread::msleep(2000);
        block.to = Seconds(start, Clock::now());
        block.bytesTo = FileSize(args.rxLog);
        blocks.push_back(block);
    });
    if (args.busyWindow)
        blocker.start(std::chrono::seconds(3));
    // A job that stops must end the phase, not the benchmark: the log grows with every sector.
    // A dialog still open then (the file dialog) is closed too, or Start would never return.
    // A write logs nothing while it sends a sector's bytes, a thousand answers held each.
    QTimer watchdog;
    int logSize = -1;
    bool stalled = false;
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        const int now = window.Memo1->document()->characterCount();
        stalled = now == logSize;
        logSize = now;
        if (!stalled)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        loop.quit();
    });
    watchdog.start(std::chrono::seconds(15) + std::chrono::milliseconds(1100 * args.latencyMs));
    // The job's sectors as it logs them, timed on the thread that logs them: what it holds and
    // when follows from its own progress, not from a picture sampled now and then.
    TSectorTimeline timeline(start);
    if (!args.sectorLog.empty())
        window.Engine().SetLogTap([&timeline](std::string_view text) { timeline.Add(text); });
    const auto untap = qScopeGuard([&] { window.Engine().SetLogTap({}); });
    window.Button4->click();
    if (box.isEmpty() && !stalled)
        loop.exec();
    watchdog.stop();
    blocker.stop();
    if (box.isEmpty()) {
        Put("error", std::string(stalled ? "the job made no progress for 15 s" : "no final box: the job did not end"));
        return 1;
    }
    Put("box", box.toStdString());
    Put("seconds", Seconds(start, boxAt));
    if (!args.sectorLog.empty()) {
        if (!WriteSectorEvents(args.sectorLog, timeline.Events()) || !WriteWholeFile(args.sectorLog + ".text", timeline.Text())) {
            Put("error", "cannot write " + args.sectorLog);
            return 1;
        }
    }
    Put("cpu_seconds", ProcessCpuSeconds() - cpuStart);
    if (!args.rxLog.empty()) {
        // Right after the box, before the window is closed: nothing else has been sent yet.
        std::string error;
        const double end = DriveEndSeconds(args.rxLog, startWall, error);
        if (!error.empty()) {
            Put("error", error);
            return 1;
        }
        Put("drive_end_seconds", end);
        Put("job_bytes", FileSize(args.rxLog) - rxStart);
        // Up to the job's end: the last block may outlast it.
        double blockedSeconds = 0;
        std::int64_t blockedBytes = 0;
        for (const TBlock &block : blocks)
            if (block.from < end) {
                blockedSeconds += std::min(block.to, end) - block.from;
                blockedBytes += block.bytesTo - block.bytesFrom;
            }
        Put("blocked_seconds", blockedSeconds);
        Put("blocked_bytes", blockedBytes);
    }
    Put("peak_reset", std::int64_t(peakReset));
    PutMemory(rssStart);
    Put("log_blocks", std::int64_t(window.Memo1->document()->blockCount()));
    return 0;
}

int RunIdle(const TPhaseArgs &args)
{
    TProgram program(args.port);
    TMainForm &window = *program.window;
    TDialogAnswerer answerer;
    QString box;
    answerer.onBox = [&](const QString &text) { box = text; };
    if (!program.Connect(args.port)) {
        Put("error", "cannot connect: " + box.toStdString());
        return 1;
    }
    QCoreApplication::processEvents();

    const bool peakReset = ResetPeakResident();
    const std::int64_t rssStart = ResidentBytes();
    const auto start = Clock::now();
    window.Edit1->setText(QStringLiteral("flood"));
    window.btnSend->click();
    // Polled slowly: the console has nothing else to do, and the check must not cost much.
    QEventLoop loop;
    QTimer check;
    check.setInterval(20);
    bool done = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (LastLogLine(window).endsWith(QStringLiteral("T>"))) {
            done = true;
            loop.quit();
        }
    });
    QTimer::singleShot(std::chrono::seconds(60 + args.floodBytes / 100'000), &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    if (!done) {
        Put("error", "the console output did not arrive whole" + (box.isEmpty() ? "" : ": " + box.toStdString()));
        return 1;
    }
    Put("seconds", Seconds(start, Clock::now()));
    Put("peak_reset", std::int64_t(peakReset));
    PutMemory(rssStart);
    Put("log_blocks", std::int64_t(window.Memo1->document()->blockCount()));
    Put("log_chars", std::int64_t(window.Memo1->document()->characterCount()));
    return 0;
}

// One line as a read job logs it.
constexpr char kLogLine[] = "Read track:00001 head:1 sector:005..Ok\r\n";

void FillLog(TMainForm &window, int lines)
{
    constexpr int kBatch = 10000;
    int have = window.Memo1->document()->blockCount() - 1;
    while (have < lines) {
        const int n = std::min(kBatch, lines - have);
        std::string chunk;
        chunk.reserve(std::size_t(n) * (sizeof kLogLine - 1));
        for (int i = 0; i < n; ++i)
            chunk += kLogLine;
        window.ShowReceived(chunk);
        QCoreApplication::processEvents();
        have += n;
    }
    // The window may hold text back for a moment before it shows it.
    WaitFor([&] { return window.Memo1->document()->blockCount() > lines; }, 10000);
}

// One window per log size, measured in turns: the machine's speed drifts over seconds, and
// turns spread the drift over every size alike instead of blaming it on the largest.
int RunLog(const TPhaseArgs &args)
{
    constexpr int kTurns = 10;
    std::vector<std::unique_ptr<TProgram>> programs;
    for (const int lines : args.logLines) {
        programs.push_back(std::make_unique<TProgram>(std::string()));
        FillLog(*programs.back()->window, lines);
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    // Each line as a job or the console adds it: the call, then the event loop's turn (layout,
    // paint). AppendLog is the job's path, ShowReceived the drive's text on an idle console.
    struct TTimes {
        std::vector<double> call, total;
    };
    std::vector<TTimes> append(programs.size()), received(programs.size());
    const std::string line = kLogLine;
    auto time = [](TTimes &times, const std::function<void()> &add) {
        const auto t0 = Clock::now();
        add();
        const auto t1 = Clock::now();
        QCoreApplication::processEvents();
        const auto t2 = Clock::now();
        times.call.push_back(Seconds(t0, t1) * 1e6);
        times.total.push_back(Seconds(t0, t2) * 1e6);
    };
    for (int turn = 0; turn < kTurns; ++turn)
        for (std::size_t p = 0; p < programs.size(); ++p) {
            TMainForm &window = *programs[p]->window;
            for (int i = 0; i < std::max(1, args.calls / kTurns); ++i)
                time(append[p], [&] { window.AppendLog(line); });
            for (int i = 0; i < std::max(1, args.calls / kTurns); ++i)
                time(received[p], [&] { window.ShowReceived(line); });
        }
    auto put = [](const std::string &key, TTimes &times) {
        std::sort(times.call.begin(), times.call.end());
        double sum = 0;
        for (const double t : times.total)
            sum += t;
        Put((key + "_call_median_us").c_str(), times.call[times.call.size() / 2]);
        Put((key + "_total_mean_us").c_str(), sum / double(times.total.size()));
    };
    for (std::size_t p = 0; p < programs.size(); ++p) {
        put("log_" + std::to_string(args.logLines[p]), append[p]);
        put("received_" + std::to_string(args.logLines[p]), received[p]);
    }
    return 0;
}

} // namespace

int RunPhase(int argc, char **argv, const TPhaseArgs &args)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane"));

    int code = 1;
    if (args.phase == "read" || args.phase == "write")
        code = RunJob(args, args.phase == "write");
    else if (args.phase == "idle")
        code = RunIdle(args);
    else if (args.phase == "log")
        code = RunLog(args);
    else
        Put("error", "unknown phase " + args.phase);
    std::fflush(stdout);
    return code;
}

} // namespace bench
