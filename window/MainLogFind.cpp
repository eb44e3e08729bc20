// Ctrl+F: the find box over the log, made the first time it is asked for.
#include "window/Main.h"

#include "window/LogFind.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

void TMainForm::BuildFindTools()
{
    FindInLog1 = Tools->addAction(QStringLiteral("&Find in Log..."));
    FindInLog1->setObjectName(QStringLiteral("FindInLog1"));
    FindInLog1->setShortcut(QKeySequence::Find);
    Bind(FindInLog1, &QAction::triggered, &TMainForm::FindInLog1Click);
}

void TMainForm::FindInLog1Click()
{
    if (!LogFind1)
        LogFind1 = new TLogFind(*Memo1, this);
    LogFind1->Open();
}
