// SPDX-License-Identifier: MIT
#pragma once
// One try at a port that was lost: opened again under name, with the rate and lines it had,
// and the log told it is back. The window and korvane-cli both try once a second
// (kReopenMs); what each does next (resume the job, show the port) is theirs.
#include <QString>

class TJobEngine;
class TSerialLink;

// False while the port is not back yet.
bool ReopenLostPort(TSerialLink &link, TJobEngine &engine, const QString &name);
