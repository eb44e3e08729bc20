// SPDX-License-Identifier: MIT
// Ctrl+F on the real window: the find box selects each match in the log in turn, wrapping at the
// ends, with or without case, and closes on Escape.
#include "WindowHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Drives the find box through its own widgets and checks each step by what the log's text cursor
// then has selected. A selection is reduced to a line number and its text, so two matches of the
// same word on different lines stay distinct. The steps build on each other, since each search
// goes on from the selection the one before left.
struct TMatch {
    int line;
    QString text;
    bool operator==(const TMatch &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in TMatch's namespace; a
// failed comparison then prints, say, 2:alpha.
void PrintTo(const TMatch &m, std::ostream *os)
{
    *os << m.line << ":" << m.text.toStdString();
}

TMatch Selected(TMainForm &window)
{
    const QTextCursor cursor = window.Memo1->textCursor();
    return {cursor.blockNumber(), cursor.selectedText()};
}

} // namespace

TEST(LogFind, NextAndPreviousWrapAroundAndMatchCaseNarrows)
{
    auto window = MakeWindow();
    for (const char *line : {"alpha one", "Beta two", "alpha beta three", "gamma"})
        window->AppendLogLine(line);
    EXPECT_EQ(window->FindInLog1->shortcut(), QKeySequence(QKeySequence::Find));
    window->FindInLog1->trigger();
    QWidget *box = window->findChild<QWidget *>("LogFind");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    auto *text = box->findChild<QLineEdit *>("FindText");
    auto *next = box->findChild<QPushButton *>("FindNext");
    auto *previous = box->findChild<QPushButton *>("FindPrevious");
    auto *status = box->findChild<QLabel *>("FindStatus");
    EXPECT_EQ(box->findChild<QLabel *>("FindLabel")->buddy(), text) << "the field is named, Alt+I goes to it";

    text->setText("alpha");
    next->click();
    // The outer parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(Selected(*window), (TMatch{0, "alpha"}));
    next->click();
    EXPECT_EQ(Selected(*window), (TMatch{2, "alpha"}));
    EXPECT_EQ(status->text(), "");
    next->click();
    EXPECT_EQ(Selected(*window), (TMatch{0, "alpha"})) << "past the last match it starts over";
    EXPECT_EQ(status->text(), "Wrapped past the end");
    previous->click();
    EXPECT_EQ(Selected(*window), (TMatch{2, "alpha"})) << "before the first it goes on from the end";
    EXPECT_EQ(status->text(), "Wrapped past the start");
    previous->click();
    EXPECT_EQ(Selected(*window), (TMatch{0, "alpha"}));
    EXPECT_EQ(status->text(), "") << "a match on the way clears it";
    next->click();

    text->setText("beta");
    box->findChild<QCheckBox *>("FindMatchCase")->setChecked(true);
    next->click();
    EXPECT_EQ(Selected(*window), (TMatch{2, "beta"}));
    next->click();
    EXPECT_EQ(Selected(*window), (TMatch{2, "beta"})) << "\"Beta\" does not match with case";
    box->findChild<QCheckBox *>("FindMatchCase")->setChecked(false);
    next->click();
    EXPECT_EQ(Selected(*window), (TMatch{1, "Beta"}));

    text->setText("delta");
    next->click();
    EXPECT_EQ(status->text(), "Not found");
    EXPECT_EQ(Selected(*window), (TMatch{1, "Beta"})) << "the selection stays";

    // sendEvent delivers at once and takes no ownership, so the event can live on the stack and
    // visibility can be checked right after.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
    EXPECT_FALSE(box->isVisible());
}
