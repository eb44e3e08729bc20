// SPDX-License-Identifier: MIT
#pragma once
// The main window: the console, the job controls and the log. The controls carry the names
// and places of the layout; the handlers bind them to the console and the job logic. The
// drive's bytes and the job itself are handled by the job engine on the port's I/O thread;
// the window sets jobs up, hands them over, and shows what the engine queues for it.

#include "window/CommandHistory.h"
#include "window/ErrorHandler.h"
#include "console/ConsoleLink.h"
#include "console/ConsoleTimings.h"
#include "console/JobEngine.h"
#include "transfer/JobSetup.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TForm1;
class TSectorMapWindow;
class TLogFind;
class TLogFollow;
class TReceivedBytesWindow;
struct TSavedCommand;
class TSerialLink;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Shows the window centred on the screen.
    void ShowCentred();
    // Shows all the engine has queued now: the log's segments and boxes, the title, the sector
    // map's position (the refresh timer does it otherwise, during a job less often).
    void ShowQueuedNow();

    // Top panel.
    QFrame *Panel1 = nullptr;
    QComboBox *cbCommand = nullptr;
    QPushButton *Button4 = nullptr; // "Start"
    QPushButton *Button3 = nullptr; // "Enter T"
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QLabel *Label6 = nullptr, *Label7 = nullptr;
    QComboBox *cbPort = nullptr;
    QComboBox *cbBaudRate = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnDisconnect = nullptr;
    QCheckBox *cbSetRTS = nullptr;
    QCheckBox *cbSetDTR = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr; // CTS, DSR, RLSD
    QLineEdit *edTrack = nullptr, *edHead = nullptr, *edStartSector = nullptr, *edBytes = nullptr;
    QLineEdit *edBuffer = nullptr, *edEndTrack = nullptr, *edEndHead = nullptr, *edEndSector = nullptr;
    // Bottom panel.
    QFrame *Panel2 = nullptr;
    QLineEdit *Edit1 = nullptr; // the console's command line
    QPushButton *btnSend = nullptr;
    QPushButton *btnClear = nullptr;
    QCheckBox *cbCRLF = nullptr;
    QPushButton *Button2 = nullptr; // "Redactor"
    // The log.
    QPlainTextEdit *Memo1 = nullptr;
    // Components.
    TSerialLink *SerialLink1 = nullptr;
    QMenu *File1 = nullptr, *N2 = nullptr, *Other = nullptr, *SeriesA1 = nullptr, *SeriesB1 = nullptr;
    QAction *Open1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr, *Export_Mask = nullptr, *Exit1 = nullptr;
    QAction *A61 = nullptr, *B21 = nullptr, *AddHDD1 = nullptr, *About = nullptr, *Help1 = nullptr;
    // The Tools menu: what the program offers beyond the console and the jobs.
    QMenu *Tools = nullptr;
    QAction *RefreshPorts1 = nullptr;
    QAction *SessionLog1 = nullptr; // "Session Log...", checked while logging
    QAction *StopJob1 = nullptr;    // "Stop Job", enabled while a job runs
    QAction *ErrorMarker1 = nullptr; // "Error Marker...": how the drive's refusals begin
    QAction *ReopenPort1 = nullptr;  // "Reopen a Lost Port", checked: a port that vanishes is opened again
    QAction *ReadOptions1 = nullptr; // "Read Options...": passes over the bad sectors
    QAction *WriteOptions1 = nullptr; // "Write Options...": verify, skip what already matches
    QAction *SectorMap1 = nullptr;   // "Sector Map": a picture of the read range
    QAction *ExportImage1 = nullptr; // "Export Image...": a range's track files as one image
    QMenu *Commands1 = nullptr;       // "Commands": the user's saved lines, then "Edit..."
    QAction *FindInLog1 = nullptr;    // "Find in Log...", Ctrl+F
    QAction *FollowNewLines1 = nullptr; // "Follow New Lines", checked while the log keeps its end in view
    QAction *ShowTimes1 = nullptr;    // "Show Times", checked: each log line headed by its time
    QAction *ReceivedBytes1 = nullptr; // "Received Bytes...": the last 64 KiB as a hex dump
    QAction *RunScript1 = nullptr;     // "Run Script...": command lines sent one per prompt
    TReceivedBytesWindow *ReceivedBytesWindow1 = nullptr;
    TLogFind *LogFind1 = nullptr;     // the find box, made the first time it is asked for
    TLogFollow *LogFollow1 = nullptr; // whether new log lines scroll into view
    QAction *EditCommands1 = nullptr;
    TSectorMapWindow *SectorMapWindow1 = nullptr; // made the first time it is asked for

    // How long a job waits for a prompt before the log names the silent drive.
    int DriveSilenceMs = kDriveSilenceMs;
    // How long a read goes without a good sector before the title says so, and how often the
    // log says it then.
    int NoGoodNoticeMs = kNoGoodNoticeMs;
    int NoGoodLogMs = kNoGoodLogMs;

    // The log text handed to the grid viewer.
    QString RedactorText;
    // The grid viewer, shown by "Redactor".
    TForm1 *Form1 = nullptr;

    // The console and its job, on the port's I/O thread.
    TJobEngine &Engine() { return *engine_; }
    // The job as it stands now.
    TJobView JobNow() const { return engine_->View(); }
    // What the drive has sent since the read job last emptied it, kept while the job awaits its dump.
    std::string ReplyTextNow() const { return engine_->ReplyText(); }
    bool JobPausedNow() const { return engine_->JobPaused(); }
    // The write source loaded last: every byte of the file.
    const std::string &SourceData() const { return sourceData_; }

    // The log from the window's side: shown at once outside a job.
    void AppendLog(const std::string &text);
    void AppendLogLine(const std::string &text);
    // Drive text for the log, as the console shows it.
    void ShowReceived(std::string_view chunk);
    // A modal box titled after what it reports (the application's title when empty); returns
    // when the user has closed it.
    void ShowMessage(const std::string &text, const QString &title = {});

    void ShowCts(bool on);
    void ShowDsr(bool on);
    void ShowRlsd(bool on);

private:
    void BuildLayout();
    void BuildMenu();
    void BindHandlers();

    // Connects a signal to a handler through the one error path.
    template <typename Sender, typename Signal>
    void Bind(Sender *sender, Signal signal, void (TMainForm::*handler)(),
              TErrorReport report = TErrorReport::Now)
    {
        connect(sender, signal, this, [this, handler, report] {
            RunHandler([this, handler] { (this->*handler)(); }, report);
        });
    }

    void FormCreate();
    void btnConnectClick();
    void btnDisconnectClick();
    void cbBaudRateChange();
    void cbSetRTSClick();
    void cbSetDTRClick();
    void btnSendClick();
    void Edit1KeyPress();
    void btnClearClick();
    void SerialLink1LinkLost(const QString &message);
    void Button1Click(); // "Enter T"
    void Button4Click(); // "Start"
    void edTrackChange();
    void edHeadChange();
    void Button2Click(); // "Redactor"
    void AboutClick();

    void ShowOpenState();
    void ShowClosedState();
    void WriteLine(const QString &text);
    TJobFields Fields() const;
    // Asked before a running job is ended for something else; false unless the user says Yes.
    bool AskStopJob(const QString &question);
    // What Start was clicked with: the new job of a restart is set up from it once the
    // running job has stopped.
    struct TStartRequest {
        int Mode = 0; // JobModes: kRead, kWrite, or kIdle when none is chosen
        TJobFields Fields;
        std::string Bytes;
    };
    // The chosen command's kind and the fields, as they stand now.
    TStartRequest StartRequest() const;
    // Ends the job there is, sets the requested one up (asking what the user must say) and arms it.
    void StartJob(const TStartRequest &request, const QString &stoppedFirst);
    // A restart waiting for the running job to stop; the log's last line when it had.
    std::optional<TStartRequest> restart_;
    // Starts the waiting restart once the running job has stopped and no box is open.
    void RestartOnceStopped();
    void ShowJobEndBox(const TLogSegment &segment);
    // The set-up the engine is to arm; false when the user cancels over the range's existing
    // track files.
    bool PrepareReadStart(const TJobPlan &plan, std::function<void(TJobState &)> &start);
    // The write's set-up, from a source file the user picks; false when the user does not
    // confirm the write.
    bool PrepareWriteStart(const TJobPlan &plan, std::function<void(TJobState &)> &start);
    // The source file the user picks; empty when cancelled.
    QString ChooseSourceFile();

    // What the engine queued is shown at most every few milliseconds: once, that long from
    // now, however often it is asked for meanwhile.
    void ShowQueuedSoon();
    // Now outside a job, soon during one: for text the window itself gave the log.
    void ShowQueued();
    void ShowSegment(const TLogSegment &segment);
    // Empties the log, text not yet shown included.
    void ClearLog();
    // Empties the pane and what the window holds, after the engine has emptied its own queue.
    void ClearShownLog();

    std::unique_ptr<TConsoleLink> console_;
    TJobEngine *engine_ = nullptr; // the console's
    std::deque<TLogSegment> held_; // taken from the engine, shown after the open box
    bool boxOpen_ = false;         // a box of the engine's is open
    bool refreshPending_ = false;
    QString sourceFolder_; // where the file dialog opens next
    QString scriptFolder_; // where the script dialog opens next
    QString sourcePath_;   // the file whose bytes are loaded as the write source
    std::string sourceData_; // its bytes

    // The Tools menu, its groups in order (MainTools.cpp), and the console's comforts
    // (ConsoleComforts.cpp).
    void BuildTools();
    void BuildSessionLogTools(); // MainSessionLog.cpp
    void BindComforts();
    // The port list read anew (MainPorts.cpp).
    void BuildPortTools();
    // Reads the port list anew; gives the ports it added.
    QStringList RefreshPorts();
    void RefreshPorts1Click(); // RefreshPorts, and the log says what it found
    void SessionLog1Click();
    void ShowSessionLogState(); // checked, and the file named, while the log is written
    QString sessionLogPath_;
    QString ChooseSessionLogFile();
    // A line typed or Enter T's byte, through the engine, which refuses it during a job.
    bool SendTyped(const QByteArray &bytes);

    // A port that vanished, opened again by itself (MainReconnect.cpp).
    void BuildReconnectTools();
    void ReopenPort1Click();
    // Tries the lost port once a second until it opens, Disconnect is clicked or the window closes.
    void ReopenTick();
    // The port is open (Connect, or the lost one back): the window shows it and a paused job goes on.
    void PortBack();
    void StopWaiting();
    bool WaitingForPort() const { return reopenTimer_.isActive(); }
    QTimer reopenTimer_;
    QString reopenName_;         // the name the open port is opened by again
    bool dtrWas_ = true, rtsWas_ = true; // the lines as the user had them when the port vanished

    // How a read job treats bad sectors (MainReadOptions.cpp), how a write treats its sectors
    // (MainWriteOptions.cpp).
    void BuildReadOptionsTools();
    void BuildWriteOptionsTools();
    void ReadOptions1Click();
    int readRetries_ = 0;   // passes over the bad sectors after a read's first pass
    int readSkipAfter_ = 0; // bad sectors in a row that make a read's first pass jump ahead; 0 never
    void WriteOptions1Click();
    bool writeVerify_ = false, writeSkipSame_ = false;

    // The last bytes received as a hex dump (MainReceivedBytes.cpp).
    // Tools > Run Script... (MainScript.cpp).
    void BuildScriptTools();
    void RunScript1Click();
    void ShowScriptState(); // enabled while no job runs
    void BuildReceivedBytesTools();
    void ReceivedBytes1Click();
    void FollowReceived();
    QTimer receivedTimer_;

    // Each log line headed by its time (MainShowTimes.cpp).
    void BuildShowTimesTools();
    void ShowTimes1Click();

    // The find box over the log (MainLogFind.cpp).
    void BuildFindTools();
    void FindInLog1Click();

    // The user's saved command lines (MainCommands.cpp).
    void BuildCommandTools();
    void ShowSavedCommands(const std::vector<TSavedCommand> &commands);
    void SendSavedCommand(const QString &line);
    void EditCommands1Click();

    // A range's track files as one image with one map (MainExportImage.cpp).
    void BuildExportTools();
    void ExportImage1Click();
    std::optional<TRangeSpan> lastRead_; // the range the last read job of this session started with

    // The picture of the read range (MainSectorMap.cpp), redrawn with the log's refresh.
    void BuildSectorMapTools();
    void SectorMap1Click();
    void FollowSectorMap();
    std::uint64_t sectorMapJob_ = 0; // the read job the picture was last given

    // Job control: Stop, the error marker (MainErrorMarker.cpp), the silent drive and the title
    // (MainJobControl.cpp).
    void BuildJobTools();
    void StopJob1Click();
    void ErrorMarker1Click();
    bool ConfirmWrite(const TJobPlan &plan, bool loadedBefore);
    void JobStarted();
    void JobTick();
    // The title and the Stop command as the connection and the job stand.
    void ShowJobState();
    void closeEvent(QCloseEvent *event) override;
    QTimer jobTimer_;
    QElapsedTimer jobClock_;   // since the job was armed

    TCommandHistory history_;
};

// The main window, once created.
extern TMainForm *MainForm;
