// SPDX-License-Identifier: MIT
// The Tools menu: each group's commands are added by the file that handles them, in the order
// the menu shows them, a separator between groups. No letter is underlined twice.
#include "window/Main.h"

#include <QMenu>
#include <QMenuBar>

void TMainForm::BuildTools()
{
    Tools = new QMenu(QStringLiteral("&Tools"), menuBar());
    Tools->setObjectName(QStringLiteral("Tools"));
    menuBar()->addMenu(Tools);
    // The connection: L&og, R, L.
    BuildSessionLogTools();
    BuildPortTools();
    BuildReconnectTools();
    Tools->addSeparator();
    // Job control: T, M.
    BuildJobTools();
    Tools->addSeparator();
    // How jobs treat sectors: D, W.
    BuildReadOptionsTools();
    BuildWriteOptionsTools();
    Tools->addSeparator();
    // Pictures and images: A, E.
    BuildSectorMapTools();
    BuildExportTools();
    Tools->addSeparator();
    // Commands and scripts: C, S.
    BuildCommandTools();
    BuildScriptTools();
    Tools->addSeparator();
    // The log's views: F, H, B.
    BuildFindTools();
    BuildShowTimesTools();
    BuildReceivedBytesTools();
}
