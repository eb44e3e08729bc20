// Tools > Export Image: a read range's track files as one image with one map, for other
// recovery tools. The range is the fields' or that of the maps beside a picked track file.
#include "window/Main.h"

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

void TMainForm::BuildExportTools()
{
    ExportImage1 = Tools->addAction(QStringLiteral("&Export Image..."));
    ExportImage1->setObjectName(QStringLiteral("ExportImage1"));
    Bind(ExportImage1, &QAction::triggered, &TMainForm::ExportImage1Click);
}

void TMainForm::ExportImage1Click()
{
    QMessageBox which(QMessageBox::Question, QStringLiteral("Export Image"),
                      QStringLiteral("Export the range the fields name, or the range of the maps beside a track file "
                                     "or map you pick?"),
                      QMessageBox::Cancel, this);
    which.setTextFormat(Qt::PlainText);
    QPushButton *fields = which.addButton(QStringLiteral("&Fields"), QMessageBox::AcceptRole);
    QPushButton *pick = which.addButton(QStringLiteral("&Pick a Map..."), QMessageBox::ActionRole);
    which.setDefaultButton(fields);
    which.exec();
    TRangeSpan span;
    QString folder = QDir::currentPath();
    if (which.clickedButton() == fields) {
        span = RangeOf(PlanRead(Fields()));
    } else if (which.clickedButton() == pick) {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Pick a Map"), folder,
                                                          QStringLiteral("Track files and maps (*.trk *.map);;All files (*)"));
        if (path.isEmpty())
            return;
        folder = QFileInfo(path).absolutePath();
        span = RangeMapFromFolder(QFileInfo(path).absoluteFilePath().toStdString()).Span();
    } else {
        return;
    }
    // Refused before a file is asked for, let alone written.
    PlanImage(span, folder.toStdString());

    const QString image = QFileDialog::getSaveFileName(this, QStringLiteral("Export Image"), folder,
                                                       QStringLiteral("Disk images (*.img);;All files (*)"), nullptr,
                                                       QFileDialog::DontConfirmOverwrite);
    if (image.isEmpty())
        return;
    if (QFileInfo::exists(image) || QFileInfo::exists(image + QStringLiteral(".map"))) {
        QMessageBox replace(QMessageBox::Warning, QStringLiteral("Export Image"),
                            QStringLiteral("%1 or its map exists already. Replace it?").arg(QFileInfo(image).fileName()),
                            QMessageBox::Cancel, this);
        replace.setTextFormat(Qt::PlainText);
        QPushButton *yes = replace.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
        replace.setDefaultButton(QMessageBox::Cancel);
        replace.exec();
        if (replace.clickedButton() != yes)
            return;
    }
    const TImagePlan done = ExportImage(span, folder.toStdString(), QDir::toNativeSeparators(image).toStdString());
    ShowMessage("Exported " + GroupedNumber(done.Span.Sectors()) + " sectors (" + GroupedNumber(done.Good) + " good, "
                + GroupedNumber(done.Bad) + " bad, " + GroupedNumber(done.Untried) + " untried) to "
                + QFileInfo(image).fileName().toStdString() + ", with its map "
                + QFileInfo(image).fileName().toStdString() + ".map");
}
