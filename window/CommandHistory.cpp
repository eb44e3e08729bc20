// SPDX-License-Identifier: MIT
#include "window/CommandHistory.h"

// Keeps an index into the sent lines that equals their count when nothing is being recalled, so Up
// saves the draft only on leaving that position and Down returns it there.
void TCommandHistory::Add(const QString &line)
{
    if (!line.isEmpty() && (lines_.isEmpty() || lines_.last() != line))
        lines_.append(line);
    position_ = lines_.size();
    draft_.clear();
}

QString TCommandHistory::Up(const QString &current)
{
    if (position_ == 0)
        return current;
    if (position_ == lines_.size())
        draft_ = current;
    return lines_[--position_];
}

QString TCommandHistory::Down(const QString &current)
{
    if (position_ == lines_.size())
        return current;
    ++position_;
    return position_ == lines_.size() ? draft_ : lines_[position_];
}
