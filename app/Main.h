#pragma once
// The main window: the console, the job controls and the log. The controls carry the names
// and places of the layout; the handlers bind them to the console and the job logic.

#include "app/CommandHistory.h"
#include "app/ErrorHandler.h"
#include "app/SessionLog.h"
#include "link/LogText.h"
#include "link/ReceiveRules.h"
#include "transfer/JobHost.h"
#include "transfer/JobSetup.h"
#include "transfer/JobState.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <string>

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
class TSerialLink;

class TMainForm : public QMainWindow, public TJobHost, public TReceiveTarget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Shows the window centred on the screen.
    void ShowCentred();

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

    // How long a job waits for a prompt before the log names the silent drive.
    int DriveSilenceMs = 10000;

    // The log text handed to the grid viewer.
    QString RedactorText;
    // The grid viewer, shown by "Redactor".
    TForm1 *Form1 = nullptr;

    // What the drive has sent since the read job last emptied it, kept while the job awaits its dump.
    std::string ReplyText;
    // The transfer job.
    TJobState Job;

    // TJobHost: what the job steps use.
    void SendCommand(const std::string &text) override;
    void SendRaw(const std::string &text) override;
    void AppendLog(const std::string &text) override;
    void AppendLogLine(const std::string &text) override;
    void ShowPosition(const std::string &track, const std::string &sector) override;
    std::string BytesText() override;
    void ShowMessage(const std::string &text) override;

    // TReceiveTarget: what the receive rules use.
    int JobMode() const override;
    bool AwaitsDump() const override;
    void AnswerReceived(std::string_view raw) override;
    void Raspred() override;
    void ShowReceived(std::string_view chunk) override;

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
    void SerialLink1RxChar(int Count);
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
    // False when the user cancels over the range's existing track files.
    bool StartReadJob(const TJobPlan &plan);
    // False when the user does not confirm the write.
    bool StartWriteJob(const TJobPlan &plan);
    // The source file the user picks; empty when cancelled.
    QString ChooseSourceFile();

    // The log text and the position fields are shown at most every few milliseconds.
    void ScheduleRefresh();
    void ShowPending();
    void Refresh();
    // Empties the log, text not yet shown included.
    void ClearLog();

    TLogDecoder logDecoder_;
    TReceiveRules receiveRules_;
    QString pendingLog_;
    std::string pendingTrack_, pendingSector_;
    bool positionPending_ = false;
    bool refreshPending_ = false;
    QString sourceFolder_; // where the file dialog opens next
    QString sourcePath_;   // the file whose bytes are loaded as the write source

    // The Tools menu and the console's comforts (MainSessionLog.cpp, ConsoleComforts.cpp).
    void BuildTools();
    void BindComforts();
    // The port list read anew (MainPorts.cpp).
    void BuildPortTools();
    void RefreshPorts();
    void SessionLog1Click();
    QString ChooseSessionLogFile();
    // Every write to the port goes through here, so the session log sees what went out.
    void PortWrite(const QByteArray &bytes);
    // The pending log text from `from` on has just been added.
    void LogShown(qsizetype from);
    void LogCleared();
    void SessionLogFailed();

    // Job control: Stop, the error marker, the silent drive and the title (MainJobControl.cpp).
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
    QElapsedTimer sincePrompt_; // since the drive's last prompt in a job
    bool silenceLogged_ = false;

    TSessionLog sessionLog_;
    TCommandHistory history_;
};

// The main window, once created.
extern TMainForm *MainForm;
