// SPDX-License-Identifier: MIT
// korvane-cli export against the real window's Tools > Export Image on the same folder, made
// by a real read job of the simulated drive with weak sectors: the same image and map to the
// byte, the same refusals, and the drive's own bytes in every good sector.
#include "CliProcess.h"
#include "WindowHarness.h"

#include "RescueFolder.h"
#include "common/MapCheck.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

// The window's file dialogs answered by kind, as each is shown: the file to pick for an open
// dialog, the image for a save dialog.
class TDialogPaths : public QObject {
public:
    TDialogPaths(TModalAnswerer &answerer, QString pick, QString save)
        : answerer_(answerer), pick_(std::move(pick)), save_(std::move(save))
    {
        qApp->installEventFilter(this);
    }
    ~TDialogPaths() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(object))
                answerer_.sourceFile = dialog->acceptMode() == QFileDialog::AcceptSave ? save_ : pick_;
        return false;
    }

private:
    TModalAnswerer &answerer_;
    QString pick_, save_;
};

class CliExport : public TRescueFolder {
protected:
    // Tools > Export Image in the window, its working folder the given one: the fields' range,
    // or (none given) the maps beside the picked file; the boxes it showed and the file dialogs.
    std::vector<TBoxSeen> WindowExport(const QString &folder, const std::optional<TRange> &range, const QString &pick,
                                       const QString &image, bool replace = false, int *fileDialogs = nullptr)
    {
        QDir::setCurrent(folder);
        std::vector<TBoxSeen> boxes;
        {
            auto window = MakeWindow();
            TModalAnswerer answerer;
            TDialogPaths paths(answerer, pick, image);
            if (range)
                FillRange(*window, *range);
            answerer.onBox = [&](const TBoxSeen &seen) {
                answerer.choice = seen.text.contains("Replace it?") ? (replace ? "&Replace" : "Cancel")
                                  : range                          ? "&Fields"
                                                                   : "&Pick a Map...";
            };
            window->ExportImage1->trigger();
            boxes = answerer.boxes;
            if (fileDialogs)
                *fileDialogs = answerer.fileDialogs;
        }
        QDir::setCurrent(work_.path());
        return boxes;
    }
};

} // namespace

// The fields' range and a picked map's, each exported by both: the same summary, image and map;
// every sector the map holds as good is the drive's, every other one zeros.
TEST_F(CliExport, TheImageAndMapAreTheWindowsAndTheGoodSectorsTheDrives)
{
    const QString rescue = ReadWithDamage();
    const QString windowDir = Folder("window"), cliDir = Folder("cli");
    struct TCase {
        const char *what;
        std::optional<TRange> range;
        QString pick;
        QStringList cliArgs;
        QString cliFolder;
    };
    const TCase cases[] = {
        {"the fields' range", Range(), {}, QStringList{"--dir", rescue} + RangeArgs(), work_.path()},
        {"a picked track file's maps", std::nullopt, QDir(rescue).filePath("00_0001.trk"),
         {"--dir", rescue, "--maps", "00_0001.trk"}, work_.path()},
        // A relative --maps without --dir: taken in the working folder.
        {"a map named from the working folder", std::nullopt, QDir(rescue).filePath("00_0000.trk.map"),
         {"--maps", "rescue/00_0000.trk.map"}, work_.path()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString windowImage = QDir(windowDir).filePath("range.img"), cliImage = QDir(cliDir).filePath("range.img");
        const auto boxes = WindowExport(rescue, c.range, c.pick, windowImage);
        ASSERT_EQ(boxes.size(), 2u);
        ASSERT_TRUE(boxes[1].text.startsWith("Exported ")) << boxes[1].text.toStdString();
        const TCliResult cli = RunCli(QStringList{"export"} + c.cliArgs + QStringList{cliImage}, c.cliFolder);
        ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(cli.out).trimmed(), boxes[1].text);
        EXPECT_TRUE(cli.err.isEmpty()) << cli.err.toStdString();
        EXPECT_EQ(ReadFile(cliImage), ReadFile(windowImage));
        EXPECT_EQ(ReadFile(cliImage + ".map"), ReadFile(windowImage + ".map"));
        ExpectMapAccepted(cliImage + ".map");

        // Good: every sector but the weak ones and those the cut track file lost.
        const QByteArray image = ReadFile(cliImage);
        ASSERT_EQ(image.size(), (14 + kSectors) * 512);
        const std::vector<long long> good = MapSectors(cliImage + ".map", "+");
        const std::set<long long> goodSet(good.begin(), good.end());
        for (long long i = 0; i < 14 + kSectors; ++i) {
            const int track = i < 14 ? 0 : 1, sector = static_cast<int>(i < 14 ? i + 2 : i - 14);
            const bool expectGood = track == 0 ? sector < kWeakFirst || sector > kWeakLast : sector < kTrack1Kept;
            EXPECT_EQ(goodSet.count(i) == 1, expectGood) << "sector " << i;
            EXPECT_EQ(image.mid(i * 512, 512), expectGood ? Sectors(track, 0, sector, 1) : QByteArray(512, '\0'))
                << "sector " << i;
        }
        QFile::remove(windowImage), QFile::remove(windowImage + ".map");
        QFile::remove(cliImage), QFile::remove(cliImage + ".map");
    }
}

// What the window refuses, export refuses with its words on standard error, its own exit status
// and nothing written.
TEST_F(CliExport, RefusesWhatTheWindowRefusesBeforeWritingAnything)
{
    const QString rescue = ReadWithDamage();
    WriteFile(QDir(rescue).filePath("notes.txt"), "not a map");
    WriteFile(QDir(rescue).filePath("01_0000.trk"), QByteArray(512, 'x'));
    WriteFile(QDir(rescue).filePath("01_0000.trk.map"), "no map at all\n");
    const QString image = work_.filePath("range.img");
    struct TCase {
        const char *what;
        std::optional<TRange> range;
        QString pick;
        QStringList cliArgs;
    };
    const TCase cases[] = {
        {"a missing track file", TRange{"0", "2", "0", "2", "F"}, {}, {"--from", "0,0,2", "--to", "2,F"}},
        {"another start sector", TRange{"0", "1", "0", "0", "F"}, {}, {"--from", "0,0,0", "--to", "1,F"}},
        {"a field that is no number", TRange{"0", "1", "0", "2g", "F"}, {}, {"--from", "0,0,2g", "--to", "1,F"}},
        {"a pick that is no track file", std::nullopt, QDir(rescue).filePath("notes.txt"), {"--maps", "notes.txt"}},
        {"a map that does not parse", std::nullopt, QDir(rescue).filePath("01_0000.trk"), {"--maps", "01_0000.trk"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        int fileDialogs = 0;
        const auto boxes = WindowExport(rescue, c.range, c.pick, image, false, &fileDialogs);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(fileDialogs, c.range ? 0 : 1); // no image asked for
        const TCliResult cli = RunCli(QStringList{"export", "--dir", rescue} + c.cliArgs + QStringList{image}, work_.path());
        EXPECT_EQ(cli.exitCode, 3);
        // The same reason; the way out each names is its own (the window's choices, the CLI's --maps).
        QString expected = boxes[1].text;
        if (c.range && expected.contains(QStringLiteral("; ")))
            expected = expected.section(QStringLiteral("; "), 0, 0)
                       + QStringLiteral("; --maps FILE exports the range its maps were read with.");
        EXPECT_EQ(QString::fromUtf8(cli.err).trimmed(), expected);
        EXPECT_TRUE(cli.out.isEmpty()) << cli.out.toStdString();
        EXPECT_FALSE(QFile::exists(image));
        EXPECT_FALSE(QFile::exists(image + ".map"));
    }

    // A command line that makes no sense is a usage error, told apart by its status.
    const TCliResult usage = RunCli({"export", "--dir", rescue, "--from", "0,0,2", "--to", "1,F"}, work_.path());
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains("export needs the IMAGE file")) << usage.err.toStdString();
}

// An existing image, or its map alone, is replaced only with --overwrite: without it the
// window's question and what to give instead, nothing written. Never the range's own files.
TEST_F(CliExport, AnExistingImageIsReplacedOnlyWithOverwrite)
{
    const QString rescue = ReadWithDamage();
    const QString fresh = work_.filePath("fresh.img"), image = work_.filePath("range.img");
    ASSERT_EQ(WindowExport(rescue, Range(), {}, fresh).size(), 2u);
    const QStringList args = QStringList{"export", "--dir", rescue} + RangeArgs() + QStringList{image};

    WriteFile(image, "an older image");
    auto boxes = WindowExport(rescue, Range(), {}, image, false);
    ASSERT_EQ(boxes.size(), 2u);
    TCliResult cli = RunCli(args, work_.path());
    EXPECT_EQ(cli.exitCode, 3);
    EXPECT_TRUE(QString::fromUtf8(cli.err).startsWith(boxes[1].text + "\n")) << cli.err.toStdString();
    EXPECT_TRUE(cli.err.contains("--overwrite")) << cli.err.toStdString();
    EXPECT_TRUE(cli.out.isEmpty());
    EXPECT_EQ(ReadFile(image), "an older image");
    EXPECT_FALSE(QFile::exists(image + ".map"));

    QFile::remove(image);
    WriteFile(image + ".map", "an older map");
    boxes = WindowExport(rescue, Range(), {}, image, false);
    ASSERT_EQ(boxes.size(), 2u);
    cli = RunCli(args, work_.path());
    EXPECT_EQ(cli.exitCode, 3);
    EXPECT_TRUE(QString::fromUtf8(cli.err).startsWith(boxes[1].text + "\n")) << cli.err.toStdString();
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_EQ(ReadFile(image + ".map"), "an older map");

    WriteFile(image, "an older image");
    cli = RunCli(args + QStringList{"--overwrite"}, work_.path());
    EXPECT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    EXPECT_EQ(ReadFile(image), ReadFile(fresh));
    EXPECT_EQ(ReadFile(image + ".map").mid(ReadFile(image + ".map").indexOf("\n# Tracks")),
              ReadFile(fresh + ".map").mid(ReadFile(fresh + ".map").indexOf("\n# Tracks")));

    // The image laid over a track file of the range would lose what the read rescued.
    const QString track0 = QDir(rescue).filePath("00_0000.trk");
    const QByteArray track0Bytes = ReadFile(track0), map0Bytes = ReadFile(track0 + ".map");
    for (const QString &target : {track0, track0 + ".map"}) {
        SCOPED_TRACE(target.toStdString());
        cli = RunCli(QStringList{"export", "--dir", rescue, "--overwrite"} + RangeArgs() + QStringList{target}, work_.path());
        EXPECT_EQ(cli.exitCode, 3);
        EXPECT_TRUE(cli.err.contains("the image needs a file of its own")) << cli.err.toStdString();
    }
    EXPECT_EQ(ReadFile(track0), track0Bytes);
    EXPECT_EQ(ReadFile(track0 + ".map"), map0Bytes);
}
