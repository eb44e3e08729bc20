// SPDX-License-Identifier: MIT
// The main window's handlers: connection, console, and the job controls.
#include "window/Main.h"

#include "console/TrackFileLock.h"
#include "korvane/Version.h"
#include "window/AppSettings.h"
#include "window/FileDialogSize.h"
#include "window/LogFollow.h"
#include "link/PortList.h"
#include "link/SerialLink.h"
#include "transfer/Dispatcher.h"
#include "transfer/DriveCommands.h"
#include "transfer/JobStart.h"
#include "transfer/JobSteps.h"
#include "viewer/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QBitmap>
#include <QScopeGuard>
#include <filesystem>
#include <stdexcept>

TMainForm *MainForm = nullptr;

namespace {

// How often a growing log is scrolled to its end and repainted: at a typing pace on the
// console; during a job, whose lines nobody reads one by one, less often, which leaves the CPU
// to the job (its title and sector map go on at their own pace).
constexpr int kLogRefreshMs = 25;
constexpr int kJobLogRefreshMs = 100;

std::string Text(const QLineEdit *edit)
{
    return edit->text().toStdString();
}

// The indicator pictures leave the colour of their bottom-left pixel undrawn.
QPixmap Indicator(bool on)
{
    const QImage image(on ? QStringLiteral(":/On") : QStringLiteral(":/Off"));
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1))));
    return picture;
}

} // namespace

// The bitmaps and the icon are compiled into this library, which a static link would drop.
static void InitResources()
{
    Q_INIT_RESOURCE(resources);
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    InitResources();
    setObjectName(QStringLiteral("MainForm"));
    SerialLink1 = new TSerialLink(this);
    SerialLink1->setObjectName(QStringLiteral("SerialLink1"));
    // The engine never waits for the window: it asks for a look, and the window comes when
    // its event loop gets to it.
    console_ = std::make_unique<TConsoleLink>(*SerialLink1, this, [this] { ShowQueuedSoon(); });
    engine_ = &console_->Engine();
    BuildLayout();
    LogFollow1 = new TLogFollow(*Memo1);
    BindHandlers();
    // Before anything reads it: a settings path that is no file is named once, not opened.
    const std::string settingsProblem = CheckSettingsFile();
    BuildTools();
    if (!settingsProblem.empty())
        AppendLogLine(settingsProblem);
    BindComforts();
    if (!MainForm)
        MainForm = this;
    RunHandler([this] { FormCreate(); });
}

TMainForm::~TMainForm()
{
    console_->Close();
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::ShowCentred()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    show();
}

void TMainForm::BindHandlers()
{
    Bind(btnConnect, &QPushButton::clicked, &TMainForm::btnConnectClick);
    Bind(btnDisconnect, &QPushButton::clicked, &TMainForm::btnDisconnectClick);
    Bind(cbBaudRate, &QComboBox::activated, &TMainForm::cbBaudRateChange);
    Bind(cbSetRTS, &QCheckBox::toggled, &TMainForm::cbSetRTSClick);
    Bind(cbSetDTR, &QCheckBox::toggled, &TMainForm::cbSetDTRClick);
    Bind(btnSend, &QPushButton::clicked, &TMainForm::btnSendClick);
    Bind(Edit1, &QLineEdit::returnPressed, &TMainForm::Edit1KeyPress);
    Bind(btnClear, &QPushButton::clicked, &TMainForm::btnClearClick);
    Bind(Button3, &QPushButton::clicked, &TMainForm::Button1Click);
    Bind(Button4, &QPushButton::clicked, &TMainForm::Button4Click);
    Bind(edTrack, &QLineEdit::textChanged, &TMainForm::edTrackChange);
    Bind(edHead, &QLineEdit::textChanged, &TMainForm::edHeadChange);
    Bind(Button2, &QPushButton::clicked, &TMainForm::Button2Click);
    Bind(About, &QAction::triggered, &TMainForm::AboutClick);

    connect(cbCRLF, &QCheckBox::toggled, this, [this](bool on) { engine_->SetCrLf(on); });
    connect(SerialLink1, &TSerialLink::CTSChange, this, [this](bool state) { ShowCts(state); });
    connect(SerialLink1, &TSerialLink::DSRChange, this, [this](bool state) { ShowDsr(state); });
    connect(SerialLink1, &TSerialLink::RLSDChange, this, [this](bool state) { ShowRlsd(state); });
    connect(SerialLink1, &TSerialLink::LinkLost, this, &TMainForm::SerialLink1LinkLost);
    connect(SerialLink1, &TSerialLink::Notice, this,
            [this](const QString &text) { AppendLog(text.toStdString() + "\r\n"); });
}

void TMainForm::FormCreate()
{
    QStringList ports;
    ListSerialPorts(ports);
    cbPort->addItems(ports);
    cbPort->setCurrentIndex(ports.isEmpty() ? -1 : 0);
    cbBaudRate->setCurrentIndex(TSerialLink::kDefaultBaudIndex);
    ShowCts(false);
    ShowDsr(false);
    ShowRlsd(false);
}

// --- Connection ---------------------------------------------------------------------------

void TMainForm::btnConnectClick()
{
    SerialLink1->setPort(cbPort->currentText());
    if (cbBaudRate->currentIndex() >= 0)
        SerialLink1->setBaudRate(cbBaudRate->currentIndex());
    if (!SerialLink1->PortOpen())
        return;
    PortBack();
    Edit1->setFocus();
}

void TMainForm::btnDisconnectClick()
{
    if (WaitingForPort())
        return StopWaiting();
    if (!SerialLink1->PortClose())
        return;
    // A job never goes on mid-sector on a line that was closed under it.
    engine_->PauseJob();
    ShowQueued();
    ShowClosedState();
    ShowCts(false);
    ShowDsr(false);
    ShowRlsd(false);
    ShowJobState();
}

void TMainForm::ShowOpenState()
{
    Edit1->setEnabled(true);
    QPalette palette = Edit1->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    Edit1->setPalette(palette);
    btnConnect->setEnabled(false);
    cbPort->setEnabled(false);
    btnDisconnect->setEnabled(true);
    cbSetDTR->setEnabled(true);
    cbSetDTR->setChecked(true);
    cbSetRTS->setEnabled(true);
    cbSetRTS->setChecked(true);
    btnSend->setEnabled(true);
    cbCRLF->setEnabled(true);
    btnClear->setEnabled(true);
}

void TMainForm::ShowClosedState()
{
    btnConnect->setEnabled(true);
    cbPort->setEnabled(true);
    btnDisconnect->setEnabled(false);
    cbSetDTR->setEnabled(false);
    cbSetRTS->setEnabled(false);
    btnSend->setEnabled(false);
    cbCRLF->setEnabled(false);
    btnClear->setEnabled(false);
    Edit1->setEnabled(false);
    QPalette palette = Edit1->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
    Edit1->setPalette(palette);
}

void TMainForm::cbBaudRateChange()
{
    SerialLink1->setBaudRate(cbBaudRate->currentIndex());
    ShowJobState();
}

void TMainForm::cbSetDTRClick()
{
    SerialLink1->PortSetDtr(cbSetDTR->isChecked());
    Edit1->setFocus();
}

void TMainForm::cbSetRTSClick()
{
    SerialLink1->PortSetRts(cbSetRTS->isChecked());
    Edit1->setFocus();
}

void TMainForm::ShowCts(bool on)
{
    Image1->setPixmap(Indicator(on));
}

void TMainForm::ShowDsr(bool on)
{
    Image2->setPixmap(Indicator(on));
}

void TMainForm::ShowRlsd(bool on)
{
    Image3->setPixmap(Indicator(on));
}

// --- Console ------------------------------------------------------------------------------

bool TMainForm::SendTyped(const QByteArray &bytes)
{
    const bool sent = engine_->SendTyped(bytes);
    ShowQueued();
    return sent;
}

void TMainForm::WriteLine(const QString &text)
{
    if (!SendTyped(text.toLatin1() + '\r'))
        return; // the line stays in the box
    history_.Add(text);
    Edit1->clear();
}

void TMainForm::btnSendClick()
{
    if (!SerialLink1->PortConnected())
        return;
    WriteLine(Edit1->text());
    Edit1->setFocus();
}

void TMainForm::Edit1KeyPress()
{
    if (!SerialLink1->PortConnected())
        return;
    WriteLine(Edit1->text());
}

void TMainForm::btnClearClick()
{
    ClearLog();
    Edit1->setFocus();
}

// Held back and shown at most every few milliseconds: a read job logs on every prompt, and
// inserting, laying out and painting each piece would cost more than the line does.
void TMainForm::ShowReceived(std::string_view chunk)
{
    engine_->ShowReceived(chunk);
    ShowQueuedSoon();
}

// What the window itself logs goes in at once outside a job, with the next refresh during one.
void TMainForm::ShowQueued()
{
    if (!engine_->JobRunning())
        ShowQueuedNow();
    else
        ShowQueuedSoon();
}

void TMainForm::ClearLog()
{
    engine_->ClearLog();
    ClearShownLog();
}

// What the engine queued since it emptied its side of the log is kept.
void TMainForm::ClearShownLog()
{
    for (TLogSegment &segment : held_)
        segment.Log.clear();
    Memo1->clear();
}

void TMainForm::ShowQueuedSoon()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(engine_->JobRunning() ? kJobLogRefreshMs : kLogRefreshMs, this, [this] { ShowQueuedNow(); });
}

// Everything the engine has queued, in order. A box holds back what came after it until the
// user has closed it, as a box opened by the job itself would.
void TMainForm::ShowQueuedNow()
{
    refreshPending_ = false;
    if (boxOpen_)
        return; // the box's owner goes on once it is closed
    for (bool more = true; more;) {
        if (held_.empty())
            held_ = engine_->TakeOutput();
        more = !held_.empty();
        while (!held_.empty()) {
            const TLogSegment segment = std::move(held_.front());
            held_.pop_front();
            ShowSegment(segment);
        }
    }
    ShowJobState();
    FollowSectorMap();
    if (restart_ && !engine_->JobRunning())
        QTimer::singleShot(0, this, [this] { RunHandler([this] { RestartOnceStopped(); }); });
}

void TMainForm::ShowSegment(const TLogSegment &segment)
{
    if (segment.HasPosition) {
        const QString track = QString::fromStdString(segment.Track);
        const QString sector = QString::fromStdString(segment.Sector);
        if (edTrack->text() != track)
            edTrack->setText(track);
        if (edStartSector->text() != sector)
            edStartSector->setText(sector);
    }
    if (!segment.Log.isEmpty()) {
        LogFollow1->Append(segment.Log);
    }
    if (segment.Box == TLogSegment::TBox::None)
        return;
    // A job stopped for a restart: the new job's log names how it ended.
    if (segment.JobEnd && segment.Box == TLogSegment::TBox::Message && restart_)
        return;
    if (segment.Box == TLogSegment::TBox::Error)
        restart_.reset(); // the user sees why the job ended before anything new starts
    ShowJobState();
    if (segment.SessionLogStopped)
        ShowSessionLogState();
    boxOpen_ = true;
    const auto reopen = qScopeGuard([this] { boxOpen_ = false; });
    if (segment.JobEnd) {
        ShowJobEndBox(segment);
    } else if (segment.Box == TLogSegment::TBox::Error) {
        ShowErrorBox(segment.BoxText);
    } else {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), segment.BoxText, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void TMainForm::AppendLog(const std::string &text)
{
    engine_->AppendLog(text);
    ShowQueued();
}

void TMainForm::AppendLogLine(const std::string &text)
{
    engine_->AppendLogLine(text);
    ShowQueued();
}

void TMainForm::ShowMessage(const std::string &text, const QString &title)
{
    ShowQueuedNow(); // the log and the fields as they stand when the box opens
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QApplication::applicationDisplayName() : title,
                    QString::fromStdString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// --- Job controls -------------------------------------------------------------------------

void TMainForm::Button1Click()
{
    if (SerialLink1->PortConnected())
        SendTyped(QByteArray(kCtrlZ));
    Button4->setEnabled(true);
}

TJobFields TMainForm::Fields() const
{
    return {Text(edTrack), Text(edEndTrack), Text(edHead), Text(edStartSector),
            Text(edEndSector), Text(edBytes), Text(edBuffer)};
}

TMainForm::TStartRequest TMainForm::StartRequest() const
{
    // With no command chosen, Start sets the running job's kind up again.
    int mode = JobNow().JobMode;
    if (mode == JobModes::kScript)
        mode = JobModes::kIdle; // a script is not a job Start sets up
    if (cbCommand->currentIndex() == 0)
        mode = JobModes::kRead;
    else if (cbCommand->currentIndex() == 1)
        mode = JobModes::kWrite;
    return {mode, Fields(), Text(edBytes)};
}

// A running job is only set up afresh when the user says so: its fields are its progress
// display, and a new read over them would empty a track file it has half filled. Yes never cuts
// the running job short: it takes Stop's path (a write finishes the sector it is sending, through
// its write command; a read the sector it is reading), and the new job is set up, from what
// Start was clicked with, once the old one has stopped.
void TMainForm::Button4Click()
{
    const TStartRequest request = StartRequest();
    if (!engine_->JobRunning())
        return StartJob(request, {});
    if (!AskStopJob(QStringLiteral("A job is running. Stop it and start the new one?")))
        return;
    restart_ = request;
    engine_->AppendLogLine("Restart: the new job starts once this one has stopped");
    engine_->Stop();
    ShowQueued();
    RestartOnceStopped();
}

// The new job of a restart, once the old one has stopped. Its start empties the log, so the
// log then names how the old one ended.
void TMainForm::RestartOnceStopped()
{
    if (!restart_ || engine_->JobRunning() || boxOpen_)
        return;
    const TStartRequest request = *std::exchange(restart_, std::nullopt);
    ShowQueuedNow();
    QTextBlock last = Memo1->document()->lastBlock();
    while (last.isValid() && last.text().isEmpty())
        last = last.previous();
    StartJob(request, last.isValid() ? last.text() : QString());
}

// A job is armed only once its whole set-up has succeeded; a refused one leaves the job idle,
// sends nothing and leaves the log as it is.
void TMainForm::StartJob(const TStartRequest &request, const QString &stoppedFirst)
{
    const int mode = request.Mode;
    engine_->EndJob();
    ShowJobState();
    std::function<void(TJobState &)> start;
    if (mode == JobModes::kIdle)
        ShowMessage("Select command!");
    else if (mode == JobModes::kRead) {
        const TJobPlan plan = PlanReadJob(request.Fields, {readRetries_, readSkipAfter_});
        if (!PrepareReadStart(plan, start))
            return;
        lastRead_ = RangeOf(plan); // Export Image offers it: the job moves the fields on
    } else {
        if (!PrepareWriteStart(PlanWriteJob(request.Fields, {writeVerify_, writeSkipSame_}), start))
            return;
    }

    // Armed, "/2" sent and the log emptied in one step of the engine's: the drive's answer
    // finds the job armed and an empty log.
    engine_->Arm(start, request.Bytes,
                 stoppedFirst.isEmpty() ? std::string()
                                        : "Started after the job before had stopped: " + stoppedFirst.toStdString());
    ClearShownLog();
    JobStarted();
}

bool TMainForm::AskStopJob(const QString &question)
{
    ShowQueuedNow();
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), question,
                    QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Existing track files are never emptied without asking, once for the whole range.
bool TMainForm::PrepareReadStart(const TJobPlan &plan, std::function<void(TJobState &)> &start)
{
    TTrackSurvey survey = SurveyTrackFiles(plan);
    CheckTrackFilesFree(survey);
    CheckTrackFilesBeforeRead(plan, survey);
    if (!survey.Any()) {
        start = ReadJobStart(plan, std::move(survey), TExistingFiles::Overwrite);
        return true;
    }
    ShowQueuedNow();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Read"), QString::fromStdString(survey.Question()),
                    QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton *resume = survey.CanResume() ? box.addButton(QStringLiteral("&Resume"), QMessageBox::AcceptRole) : nullptr;
    QPushButton *overwrite = box.addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(resume ? resume : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    const TExistingFiles choice = resume && box.clickedButton() == resume ? TExistingFiles::Resume
                                  : box.clickedButton() == overwrite      ? TExistingFiles::Overwrite
                                                                          : TExistingFiles::Cancel;
    start = ReadJobStart(plan, std::move(survey), choice);
    return static_cast<bool>(start);
}

bool TMainForm::PrepareWriteStart(const TJobPlan &plan, std::function<void(TJobState &)> &start)
{
    // A confirmed file becomes the loaded source before anything else, also when the range
    // then refuses it: a later set-up whose dialog is cancelled must not fall back on an older
    // file. A cancelled dialog keeps the bytes loaded before, and the question says so.
    const QString path = ChooseSourceFile();
    if (!path.isEmpty()) {
        // A file that fails to load leaves nothing loaded, rather than the older file's bytes.
        sourceData_.clear();
        sourcePath_.clear();
        sourceData_ = LoadSourceFile(std::filesystem::path(path.toStdU16String()));
        sourcePath_ = QDir::toNativeSeparators(path);
    }
    // The command line shows the loaded bytes as text, up to the first zero byte.
    Edit1->setText(QString::fromLatin1(sourceData_.c_str()));
    CheckSourceData(plan, sourceData_.size());
    if (!ConfirmWrite(plan, path.isEmpty()))
        return false;
    start = WriteJobStart(plan, sourceData_);
    return true;
}

// A dialog of its own each time: a file dialog kept alive keeps watching its folder, and a
// read job writing track files there would have it re-read the folder on every sector.
QString TMainForm::ChooseSourceFile()
{
    QFileDialog OpenDialog1(this);
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    SizeToShowColumns(OpenDialog1);
    if (!sourceFolder_.isEmpty())
        OpenDialog1.setDirectory(sourceFolder_);
    if (OpenDialog1.exec() != QDialog::Accepted || OpenDialog1.selectedFiles().isEmpty())
        return {};
    const QString path = OpenDialog1.selectedFiles().first();
    sourceFolder_ = QFileInfo(path).absolutePath();
    return path;
}

void TMainForm::edTrackChange()
{
    edEndTrack->setText(edTrack->text());
}

void TMainForm::edHeadChange()
{
    edEndHead->setText(edHead->text());
}

// --- Viewer and About ---------------------------------------------------------------------

void TMainForm::Button2Click()
{
    ShowQueuedNow();
    RedactorText = Memo1->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (Form1) {
        Form1->show();
        Form1->raise();
    }
}

void TMainForm::AboutClick()
{
    ShowMessage("   Korvane beta V." KORVANE_VERSION "\r\n"
                "Serial console and sector transfer for drive diagnostics\r\n"
                "Use it at your own risk: it writes to the drive what you ask it to");
}
