// SPDX-License-Identifier: MIT
// Tools > Export Image: a read range's track files as one image with one map, for other
// recovery tools. The range is the last read job's, the fields' or that of the maps beside a
// picked track file. A read job moves the start fields on as it goes, so right after one the
// fields no longer name the range it read: the last read's range is offered first.
#include "window/Main.h"

#include "window/FileDialogSize.h"
#include "transfer/HexCodec.h"
#include "transfer/ImageExport.h"
#include "transfer/JobProgress.h"
#include "transfer/JobSetup.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <exception>
#include <stdexcept>

namespace {

const QString kTitle = QStringLiteral("Export Image");

// A range in the words of the fields and the image's map.
std::string RangeText(const TRangeSpan &span)
{
    std::string text = span.Tracks() == 1 ? "track " + HexText(span.FirstTrack, 5)
                                          : "tracks " + HexText(span.FirstTrack, 5) + " to " + HexText(span.LastTrack, 5);
    text += ", head " + HexText(span.Head, 1) + ", sectors " + HexText(span.FirstSector, 3) + " to "
            + HexText(span.EndSector, 3);
    if (span.Tracks() > 1 && span.FirstSector != 0)
        text += " of the first, 000 to " + HexText(span.EndSector, 3) + " of the others";
    return text;
}

// The image's name as the track files are named: head, then the first and the last track.
QString SuggestedName(const TRangeSpan &span)
{
    return QString::fromStdString(HexText(span.Head, 2) + "_" + HexText(span.FirstTrack, 4) + "-"
                                  + HexText(span.LastTrack, 4) + ".img");
}

bool Exportable(const std::optional<TRangeSpan> &span, const std::string &folder)
{
    if (!span)
        return false;
    try {
        PlanImage(*span, folder);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

enum class TChoice { LastRead, Fields, Pick };

} // namespace

void TMainForm::BuildExportTools()
{
    ExportImage1 = Tools->addAction(QStringLiteral("&Export Image..."));
    ExportImage1->setObjectName(QStringLiteral("ExportImage1"));
    Bind(ExportImage1, &QAction::triggered, &TMainForm::ExportImage1Click);
}

void TMainForm::ExportImage1Click()
{
    const std::string folder = QDir::currentPath().toStdString();
    std::optional<TRangeSpan> fields;
    std::string fieldsText;
    try {
        fields = RangeOf(PlanRead(Fields()));
        fieldsText = RangeText(*fields);
    } catch (const std::exception &error) {
        fieldsText = error.what();
    }
    std::string question = "Export the track files of which range as one image?\n\n";
    if (lastRead_)
        question += "Last read: " + RangeText(*lastRead_) + "\n";
    question += "Fields: " + fieldsText + "\nPick a Map...: the range the maps beside a track file or map you pick "
                "were read with";
    QMessageBox which(QMessageBox::Question, kTitle, QString::fromStdString(question), QMessageBox::Cancel, this);
    which.setTextFormat(Qt::PlainText);
    QPushButton *last = lastRead_ ? which.addButton(QStringLiteral("&Last Read"), QMessageBox::AcceptRole) : nullptr;
    QPushButton *useFields = which.addButton(QStringLiteral("&Fields"), QMessageBox::AcceptRole);
    QPushButton *pick = which.addButton(QStringLiteral("&Pick a Map..."), QMessageBox::ActionRole);
    which.setDefaultButton(last ? last : useFields);
    which.exec();

    TChoice choice;
    TRangeSpan span;
    std::string imageFolder = folder;
    if (last && which.clickedButton() == last) {
        choice = TChoice::LastRead;
        span = *lastRead_;
    } else if (which.clickedButton() == useFields) {
        choice = TChoice::Fields;
        if (!fields) // a field that names no range, refused as Start refuses it
            return ShowErrorBox(QString::fromStdString(fieldsText), kTitle);
        span = *fields;
    } else if (which.clickedButton() == pick) {
        choice = TChoice::Pick;
        QFileDialog dialog(this, QStringLiteral("Pick a Map"), QString::fromStdString(folder),
                           QStringLiteral("Track files and maps (*.trk *.map);;All files (*)"));
        dialog.setObjectName(QStringLiteral("PickMapDialog"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        SizeToShowColumns(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString path = dialog.selectedFiles().first();
        imageFolder = QFileInfo(path).absolutePath().toStdString();
        span = RangeMapFromFolder(QFileInfo(path).absoluteFilePath().toStdString()).Span();
    } else {
        return;
    }

    // Refused before a file is asked for, let alone written, naming a choice that would do.
    try {
        PlanImage(span, imageFolder);
    } catch (const std::exception &error) {
        std::string message = error.what();
        if (choice != TChoice::LastRead && lastRead_ && *lastRead_ != span && Exportable(lastRead_, folder))
            message += "; Last Read exports " + RangeText(*lastRead_) + ", the range the last read job started with";
        else if (choice != TChoice::Fields && fields && *fields != span && Exportable(fields, folder))
            message += "; Fields exports " + RangeText(*fields);
        else if (choice != TChoice::Pick)
            message += "; Pick a Map... exports the range its maps were read with";
        ShowErrorBox(QString::fromStdString(message), kTitle);
        return;
    }

    QFileDialog save(this, kTitle, QString::fromStdString(imageFolder), QStringLiteral("Disk images (*.img);;All files (*)"));
    save.setObjectName(QStringLiteral("ExportImageDialog"));
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setFileMode(QFileDialog::AnyFile);
    save.setOption(QFileDialog::DontConfirmOverwrite); // asked below, of the image and its map together
    save.setDefaultSuffix(QStringLiteral("img"));
    save.selectFile(SuggestedName(span));
    SizeToShowColumns(save);
    if (save.exec() != QDialog::Accepted || save.selectedFiles().isEmpty())
        return;
    QString image = save.selectedFiles().first();
    // Also where a native dialog leaves a bare name as it was typed.
    if (QFileInfo(image).suffix().isEmpty())
        image += QStringLiteral(".img");
    // Never offered as a file to replace: it would lay the image over what the read rescued.
    try {
        RefuseImageOverRange(span, imageFolder, QDir::toNativeSeparators(image).toStdString());
    } catch (const std::exception &error) {
        ShowErrorBox(QString::fromUtf8(error.what()), kTitle);
        return;
    }
    if (QFileInfo::exists(image) || QFileInfo::exists(image + QStringLiteral(".map"))) {
        QMessageBox replace(QMessageBox::Warning, kTitle,
                            QStringLiteral("%1 or its map exists already. Replace it?").arg(QFileInfo(image).fileName()),
                            QMessageBox::Cancel, this);
        replace.setTextFormat(Qt::PlainText);
        QPushButton *yes = replace.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
        replace.setDefaultButton(QMessageBox::Cancel);
        replace.exec();
        if (replace.clickedButton() != yes)
            return;
    }
    TImagePlan done;
    try {
        done = ExportImage(span, imageFolder, QDir::toNativeSeparators(image).toStdString());
    } catch (const std::exception &error) {
        ShowErrorBox(QString::fromUtf8(error.what()), kTitle);
        return;
    }
    ShowMessage("Exported " + GroupedNumber(done.Span.Sectors()) + " sectors (" + GroupedNumber(done.Good) + " good, "
                    + GroupedNumber(done.Bad) + " bad, " + GroupedNumber(done.Untried) + " untried) to "
                    + QFileInfo(image).fileName().toStdString() + ", with its map "
                    + QFileInfo(image).fileName().toStdString() + ".map",
                kTitle);
}
