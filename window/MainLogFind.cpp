// SPDX-License-Identifier: MIT
// Ctrl+F: the find box over the log, made the first time it is asked for; Follow New Lines:
// whether the log keeps its newest lines in view (a match found stops it).
#include "window/Main.h"

#include "window/LogFind.h"
#include "window/LogFollow.h"
#include "window/ToolPlacement.h"

#include <QAction>
#include <QMenu>
#include <QFrame>
#include <QMenuBar>
#include <QPlainTextEdit>

void TMainForm::BuildFindTools()
{
    FindInLog1 = Tools->addAction(QStringLiteral("&Find in Log..."));
    FindInLog1->setObjectName(QStringLiteral("FindInLog1"));
    FindInLog1->setShortcut(QKeySequence::Find);
    Bind(FindInLog1, &QAction::triggered, &TMainForm::FindInLog1Click);
    FollowNewLines1 = Tools->addAction(QStringLiteral("Follow &New Lines"));
    FollowNewLines1->setObjectName(QStringLiteral("FollowNewLines1"));
    LogFollow1->BindToggle(*FollowNewLines1);
}

void TMainForm::FindInLog1Click()
{
    if (!LogFind1) {
        LogFind1 = new TLogFind(*Memo1, this);
        connect(LogFind1, &TLogFind::found, LogFollow1, [this] { LogFollow1->SetFollowing(false); });
        new TToolPlacement(*LogFind1, *this, *menuBar(), *Panel1, *Memo1, QStringLiteral("FindInLog"));
    }
    LogFind1->findChild<TToolPlacement *>()->Open();
    LogFind1->Open();
}
