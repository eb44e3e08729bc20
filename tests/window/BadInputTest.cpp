// SPDX-License-Identifier: MIT
// Every field of the window with the values hurried typing gives, through Start for a read and
// a write job: refused with a clear message and nothing sent, or accepted as the set-up rules say.
#include "WindowHarness.h"

#include "common/MapCheck.h"
#include "common/SimDrive.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Field {
    const char *name; // as messages name it
    QLineEdit *TMainForm::*edit;
};

// Where a range is the same for all fields: tracks 0-1, head 0, sectors 0-1F.
const TRange kBase{"0", "1", "0", "0", "1F"};

void Apply(TMainForm &window, QLineEdit *TMainForm::*edit, const QString &value)
{
    FillRange(window, kBase);
    if (edit == &TMainForm::edTrack)
        window.edEndTrack->setText(""); // typing the start track rewrites the end track
    (window.*edit)->setText(value);
}

} // namespace

TEST(BadInput, EveryFieldIsRefusedOrAcceptedAsTheSetUpRulesSay)
{
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    SimDrive drive({"--stop-after", "0"}); // takes everything, answers nothing: a job stays armed
    auto window = MakeWindow(drive.portPath());
    TModalAnswerer answerer;
    answerer.sourceFile = work.filePath("source.bin");
    WriteFile(answerer.sourceFile, MakeRandomBytes(1 << 20, 3));
    ASSERT_TRUE(Connect(*window, drive.portPath()));
    window->Button4->setEnabled(true);

    const Field fields[] = {{"Start track", &TMainForm::edTrack},
                            {"End track", &TMainForm::edEndTrack},
                            {"Head", &TMainForm::edHead},
                            {"Start sector", &TMainForm::edStartSector},
                            {"End sector", &TMainForm::edEndSector}};
    struct Value {
        const char *text;
        // Per field, in the order above: "" accepted, else a part of the refusal.
        const char *outcome[5];
    };
    const char *notHex = "is not a hexadecimal number";
    const Value values[] = {
        {"", {notHex, notHex, notHex, notHex, notHex}},
        {"1a", {"", "", "", "", ""}},
        {" 7 ", {"", "", "", "", ""}},
        {"0x1", {notHex, notHex, notHex, notHex, notHex}},
        {"g", {notHex, notHex, notHex, notHex, notHex}},
        {"123456789", {notHex, notHex, notHex, notHex, notHex}},
        {"-1", {notHex, notHex, notHex, notHex, notHex}},
        {"FFFFFFFF", {notHex, notHex, notHex, notHex, notHex}},
        {"7FFFFFFF", {"", "more than one job can count", "", "is above the end sector", "more than one job can count"}},
        {"20", {"", "", "", "is above the end sector", ""}},
    };

    int tried = 0, refused = 0;
    auto start = [&](int command, const std::function<void()> &fill, const char *expected, const std::string &what) {
        SCOPED_TRACE(what);
        ++tried;
        const QByteArray before = drive.received();
        const std::size_t boxes = answerer.boxes.size();
        // Each try in a folder of its own: track files an earlier try left would make Start ask
        // first, and the job it armed keeps its file open (Windows removes no open file).
        for (const QString &name : QDir::current().entryList({"*.trk.map"}, QDir::Files))
            ExpectMapAccepted(QDir::current().filePath(name));
        const QString folder = work.filePath(QStringLiteral("try%1").arg(tried));
        ASSERT_TRUE(QDir().mkpath(folder));
        QDir::setCurrent(folder);
        fill();
        window->cbCommand->setCurrentIndex(command);
        window->Engine().EndJob(); // each try from an idle window, so Start asks nothing first
        window->Button4->click();
        // An accepted set-up's "/2" is awaited, so that a slow line never lends it to the next try.
        if (*expected == '\0')
            WaitUntil([&] { return drive.received().size() >= before.size() + 3; }, 5000);
        Pump(30);
        const QByteArray sent = drive.received().mid(before.size());
        if (*expected == '\0') {
            EXPECT_EQ(answerer.boxes.size(), boxes) << answerer.boxes.back().text.toStdString();
            EXPECT_EQ(window->JobNow().JobMode, command + 1);
            EXPECT_EQ(sent, "/2\r");
        } else {
            ++refused;
            ASSERT_EQ(answerer.boxes.size(), boxes + 1);
            EXPECT_EQ(answerer.boxes.back().icon, QMessageBox::Critical);
            EXPECT_TRUE(answerer.boxes.back().text.contains(expected)) << answerer.boxes.back().text.toStdString();
            EXPECT_EQ(window->JobNow().JobMode, 0);
            EXPECT_EQ(sent, "") << "nothing reaches the drive for a refused set-up";
        }
    };

    for (int command : {0, 1})
        for (int f = 0; f < 5; ++f)
            for (const Value &v : values) {
                const std::string what = std::string(command ? "write " : "read ") + fields[f].name + " \"" + v.text + "\"";
                start(command, [&] { Apply(*window, fields[f].edit, v.text); }, v.outcome[f], what);
                if (*v.outcome[f] && std::string(v.outcome[f]) == notHex) {
                    EXPECT_TRUE(answerer.boxes.back().text.startsWith(QString(fields[f].name) + " \"" + v.text + "\""));
                }
            }

    const std::pair<const char *, const char *> readBuffers[] = {{"abc", ""}, {"", ""}, {"1\t", "control character"},
                                                                {"0\r", "control character"}};
    const std::pair<const char *, const char *> writeBuffers[] = {
        {"abc", "'abc' is not a valid integer value"}, {"", "'' is not a valid integer value"},
        {"1.5", "not a valid integer"}, {" 2 ", ""}, {"-1", ""},
        {"99999999999", "not a valid integer"}, {"20000000", "out of range"}};
    for (const auto &[text, outcome] : readBuffers)
        start(0, [&, t = text] { FillRange(*window, kBase); window->edBuffer->setText(t); }, outcome,
              std::string("read Buffer \"") + text + "\"");
    for (const auto &[text, outcome] : writeBuffers)
        start(1, [&, t = text] { FillRange(*window, kBase); window->edBuffer->setText(t); }, outcome,
              std::string("write Buffer \"") + text + "\"");

    EXPECT_GT(refused, 0);
    RecordProperty("tried", tried);
    RecordProperty("refused", refused);
    window.reset();
    QDir::setCurrent(previous);
}
