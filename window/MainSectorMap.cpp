// SPDX-License-Identifier: MIT
// Tools > Sector Map: a picture of the read job's range that follows the job at the log's
// refresh, or of maps the user opens from a folder.
#include "window/Main.h"

#include "console/JobEngine.h"
#include "viewer/SectorMapWindow.h"
#include "window/ToolPlacement.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

void TMainForm::BuildSectorMapTools()
{
    SectorMap1 = Tools->addAction(QStringLiteral("Sector M&ap"));
    SectorMap1->setObjectName(QStringLiteral("SectorMap1"));
    Bind(SectorMap1, &QAction::triggered, &TMainForm::SectorMap1Click);
}

void TMainForm::SectorMap1Click()
{
    if (!SectorMapWindow1) {
        SectorMapWindow1 = new TSectorMapWindow(this);
        connect(SectorMapWindow1, &TSectorMapWindow::hidden, this, [this] { engine_->StopWatchingSectors(); });
        new TToolPlacement(*SectorMapWindow1, *this, *menuBar(), *Panel1, *Memo1, QStringLiteral("SectorMap"));
    }
    SectorMapWindow1->findChild<TToolPlacement *>()->Open();
    FollowSectorMap();
}

// A picture of opened maps gives way to a job only when a new read job starts.
void TMainForm::FollowSectorMap()
{
    if (!SectorMapWindow1 || !SectorMapWindow1->isVisible())
        return;
    TSectorUpdate update = engine_->TakeSectorUpdate(sectorMapJob_);
    if (update.Whole) {
        if (update.Job != 0 && (update.Job != sectorMapJob_ || SectorMapWindow1->ShowsJob()))
            SectorMapWindow1->ShowRange(std::move(update.Map), true);
        sectorMapJob_ = update.Job;
    } else if (SectorMapWindow1->ShowsJob()) {
        SectorMapWindow1->Apply(update.Changes);
    }
    const bool following = update.Running && SectorMapWindow1->ShowsJob();
    SectorMapWindow1->SetJobState(update.Running, update.CurTrack, following ? update.CurSector : -1);
}
