// SPDX-License-Identifier: MIT
#pragma once
// The lines typed into the console since start, recalled as a shell does: Up goes back one
// line, Down forward again, and past the newest line Down gives back what was being typed.

#include <QString>
#include <QStringList>

class TCommandHistory {
public:
    // A sent line. Empty lines and a repeat of the newest line are not kept; either way the
    // next Up starts again from the newest line.
    void Add(const QString &line);
    // The line to show after Up or Down, given what the command line holds now.
    QString Up(const QString &current);
    QString Down(const QString &current);

private:
    QStringList lines_;
    qsizetype position_ = 0; // lines_.size(): not browsing
    QString draft_;          // what was typed before the first Up
};
