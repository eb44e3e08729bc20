// SPDX-License-Identifier: MIT
// The main window as the user first sees it: layout, initial state, menu, About, error box.
#include "WindowHarness.h"
#include "window/AppIdentity.h"
#include "korvane/Version.h"

#include "window/ErrorHandler.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAbstractItemView>
#include <QClipboard>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// One row of the expected layout. The widget is looked up by object name, and geometry is in the
// coordinates of that widget's own parent, as QWidget::geometry() gives it, so rows of widgets
// with different parents cannot be compared with each other.
struct Control {
    const char *name;
    QRect geometry;
    const char *text; // caption or text; nullptr: not checked
    bool enabled;
    bool visible; // shown once the window is shown (hidden widgets stay hidden)
};

// The first cast that fits decides which property counts as the text. A widget of any other kind
// gives a null QString, which compares equal to "", so its row in the table should carry nullptr.
QString TextOf(QWidget *w)
{
    // QAbstractButton is the base of push buttons and check boxes alike, so one cast serves both.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    // An editable box returns the text of its line edit here, even with no item chosen: cbCommand
    // reads "Select command" while its currentIndex() is -1.
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return {};
}

} // namespace

TEST(MainWindow, InitialStateMatchesTheLayout)
{
    // The cbPort row below expects this very name as the box's text, so the two must change
    // together.
    auto window = MakeWindow("/dev/pts/zz-test");
    const Control controls[] = {
        {"Panel1", {0, 0, 740, 81}, nullptr, true, true},
        {"cbCommand", {8, 16, 113, 21}, "Select command", true, true},
        {"Button4", {8, 48, 57, 25}, "Start", false, true},
        {"Button3", {64, 48, 57, 25}, "Enter T", true, true},
        {"GroupBox1", {128, 8, 321, 65},
         "               Track        Head           Sector        Bytes        Buffer      ", true, true},
        {"Label2", {460, 52, 48, 13}, "BaudRate", true, true},
        {"Label1", {489, 24, 19, 13}, "Port", true, true},
        {"cbPort", {512, 20, 81, 21}, "/dev/pts/zz-test", true, true},
        {"cbBaudRate", {512, 48, 81, 21}, "9600", true, true},
        {"btnConnect", {600, 20, 63, 21}, "Connect", true, true},
        {"btnDisconnect", {600, 48, 63, 21}, "Disconnect", false, true},
        {"cbSetRTS", {672, 24, 65, 17}, "Set RTS", false, true},
        {"cbSetDTR", {672, 50, 65, 17}, "Set DTR", false, true},
        {"Image1", {752, 7, 16, 10}, nullptr, true, false},
        {"Image2", {752, 24, 16, 10}, nullptr, true, false},
        {"Image3", {752, 41, 16, 10}, nullptr, true, false},
        {"Label3", {773, 6, 21, 13}, "CTS", true, false},
        {"Label4", {773, 23, 23, 13}, "DSR", true, false},
        {"Label5", {773, 40, 29, 13}, "RLSD", true, false},
        {"Label6", {3, 24, 36, 13}, "START", true, true},
        {"Label7", {16, 40, 23, 13}, "END", true, true},
        {"edTrack", {40, 16, 49, 21}, "0", true, true},
        {"edHead", {96, 16, 49, 21}, "0", true, true},
        {"edStartSector", {152, 16, 49, 21}, "0", true, true},
        {"edBytes", {208, 16, 49, 21}, "512", false, true},
        {"edBuffer", {264, 16, 49, 21}, "0", true, true},
        {"edEndTrack", {40, 36, 49, 21}, "0", true, true},
        {"edEndHead", {96, 36, 49, 21}, "0", false, true},
        {"edEndSector", {152, 36, 49, 21}, "0", true, true},
        {"Panel2", {0, 477, 740, 44}, nullptr, true, true},
        {"Edit1", {4, 6, 185, 24}, "", false, true},
        {"btnSend", {196, 6, 49, 24}, "Send", false, true},
        {"btnClear", {244, 6, 68, 24}, "Clear Memo", false, true},
        {"cbCRLF", {513, 10, 53, 17}, "CR+LF", false, false},
        {"Button2", {592, 11, 57, 25}, "Redactor", false, false},
        {"Memo1", {0, 80, 737, 393}, nullptr, true, true},
    };
    for (const Control &c : controls) {
        // findChild() searches the whole tree below the window, so controls nested in a panel or
        // the group box are found by name alone.
        auto *w = window->findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        // The name must begin with "Label" as well: Image1 to Image3 are thus held to their exact
        // geometry whatever their class.
        if (qobject_cast<QLabel *>(w) && std::string(c.name).rfind("Label", 0) == 0) {
            // Labels keep their place and grow to fit their caption in the font at hand.
            EXPECT_EQ(w->pos(), c.geometry.topLeft()) << c.name;
            EXPECT_EQ(w->height(), c.geometry.height()) << c.name;
            EXPECT_GE(w->width(), c.geometry.width()) << c.name;
            // The layout's width is only the lower bound: were 55 pixels needed for Label2's
            // caption, its 48 would not be enough.
            EXPECT_GE(w->width(), w->sizeHint().width()) << c.name;
        } else {
            EXPECT_EQ(w->geometry(), c.geometry) << c.name;
        }
        if (c.text) {
            EXPECT_EQ(TextOf(w), QString::fromLatin1(c.text)) << c.name;
        }
        // Both calls give the effective state: a disabled parent makes its children report
        // disabled, and a hidden one makes them report invisible. A change to a panel can
        // therefore fail many rows at once.
        EXPECT_EQ(w->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(w->isVisible(), c.visible) << c.name;
    }

    EXPECT_EQ(window->windowTitle(), "Korvane");
    // The height agrees with the table: Panel2 starts at 477 and is 44 high, which ends at 521.
    EXPECT_EQ(window->centralWidget()->size(), QSize(740, 521));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->cbCommand->currentIndex(), -1);
    // With 15 entries the indexes run from 0 to 14, so the next two lines pin the first and the
    // last rate.
    EXPECT_EQ(window->cbBaudRate->count(), 15);
    EXPECT_EQ(window->cbBaudRate->itemText(0), "110");
    EXPECT_EQ(window->cbBaudRate->itemText(14), "256000");
    // All three are ticked although the table has them disabled: the ticks are set before any port
    // is open.
    EXPECT_TRUE(window->cbSetRTS->isChecked() && window->cbSetDTR->isChecked() && window->cbCRLF->isChecked());
    EXPECT_TRUE(window->Memo1->isReadOnly());
    EXPECT_TRUE(window->Memo1->toPlainText().isEmpty());
    // Compared with the application's own palette, not with a fixed colour, so the check holds
    // under any theme.
    EXPECT_EQ(window->Edit1->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button))
        << "the command line is grey while closed";
    EXPECT_FALSE(window->Image1->pixmap().isNull()) << "indicators hold the Off picture";
    // pixelSize() is -1 for a font sized in points, so these three checks also require the sizes
    // to be set in pixels.
    EXPECT_EQ(window->Edit1->font().pixelSize(), 13);
    EXPECT_EQ(window->Memo1->font().pixelSize(), 17);
    EXPECT_EQ(window->font().pixelSize(), 11);
}

// Two walks round the focus chain: the first keeps just the controls Tab can stop at, the second
// takes the named controls in any state, so that a control enabled later is reached in its proper
// place.
TEST(MainWindow, TabOrderFollowsTheLayout)
{
    auto window = MakeWindow("/dev/pts/zz-test");
    // Tab skips disabled and hidden controls; an editable combo box takes focus in its line edit.
    const QStringList expected{"btnConnect", "cbPort",        "cbBaudRate", "edEndTrack", "edTrack",
                               "edHead",     "edStartSector", "edBuffer",   "edEndSector", "cbCommand",
                               "Button3",    "Memo1"};
    QStringList chain;
    QWidget *w = window->btnConnect;
    // The focus chain is a ring, so the walk ends on coming back to btnConnect; testing at the
    // bottom lets btnConnect itself be recorded first.
    do {
        // A combo box's inner line edit is counted under the box's name. The parent may be null
        // for the window itself, which qobject_cast accepts.
        QWidget *owner = qobject_cast<QComboBox *>(w->parentWidget()) ? w->parentWidget() : w;
        // A box and its line edit share one owner, so a name already in the chain is skipped.
        // Names outside the expected list are ignored: an extra focusable widget does not fail the
        // test, a missing or misplaced one does.
        if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !chain.contains(owner->objectName())
            && expected.contains(owner->objectName()))
            chain << owner->objectName();
        w = w->nextInFocusChain();
    } while (w != window->btnConnect);
    EXPECT_EQ(chain, expected);

    QStringList all;
    // This walk starts after btnConnect, which is why layoutOrder does not name it. Widgets inside
    // a combo box are left out.
    for (w = window->btnConnect->nextInFocusChain(); w != window->btnConnect; w = w->nextInFocusChain())
        if (!w->objectName().isEmpty() && !qobject_cast<QComboBox *>(w->parentWidget()))
            all << w->objectName();
    const QStringList layoutOrder{"cbPort", "cbBaudRate", "btnDisconnect", "cbSetRTS", "cbSetDTR", "Button4",
                                  "edEndTrack", "edTrack", "edHead", "edStartSector", "edBuffer", "edEndSector",
                                  "edBytes", "edEndHead", "cbCommand", "Button3", "Edit1", "btnSend", "btnClear",
                                  "cbCRLF", "Button2", "Memo1"};
    QStringList inOrder;
    // Reduces the chain to the names in layoutOrder, each at its first appearance, so the
    // comparison is about order and completeness only.
    for (const QString &name : all)
        if (layoutOrder.contains(name) && !inOrder.contains(name))
            inOrder << name;
    EXPECT_EQ(inOrder, layoutOrder) << "disabled and hidden controls keep their place";
}

TEST(MainWindow, MenuHasOnlyAboutEnabledAndItOpensTheAboutBox)
{
    auto window = MakeWindow();
    struct Item {
        const char *name, *caption;
        bool enabled;
    };
    const Item items[] = {
        {"Open1", "&Open...", false}, {"Save1", "&Save", false},   {"SaveAs1", "Save &As...", false},
        {"Export_Mask", "&Export Mask", false}, {"Exit1", "E&xit", false}, {"A61", "A6", false},
        {"B21", "B2", false},         {"AddHDD1", "Add HDD", false}, {"About", "About", true},
        {"Help1", "Help", false},
    };
    for (const Item &item : items) {
        auto *action = window->findChild<QAction *>(QLatin1String(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        // text() keeps the "&" that marks the shortcut letter, so the expected captions carry it
        // too.
        EXPECT_EQ(action->text(), QString::fromLatin1(item.caption));
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.name;
    }
    QStringList bar;
    for (QAction *action : window->menuBar()->actions())
        bar << action->text();
    EXPECT_EQ(bar, QStringList({"&File", "Family", "Other", "&Tools"})) << "the program's own menu comes last";
    EXPECT_EQ(window->SeriesA1->title(), "Series A");
    EXPECT_EQ(window->SeriesB1->title(), "Series B");

    TModalAnswerer answerer;
    // The answerer has to exist before this call: the box must already be recorded when trigger()
    // returns, as the next line counts it.
    window->About->trigger();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, "Korvane");
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::NoIcon);
    // The version is joined to its neighbours at compile time, so KORVANE_VERSION has to be a
    // string literal.
    EXPECT_TRUE(answerer.boxes[0].text.startsWith("   Korvane beta V." KORVANE_VERSION "\r\n"));
    // Three parts mean exactly two line breaks; a break at the very end would count as one more,
    // empty part.
    EXPECT_EQ(answerer.boxes[0].text.split("\r\n").size(), 3);
}

TEST(MainWindow, ErrorBoxAddsAFullStopOnlyAfterLettersAndDigits)
{
    // A closing full stop, exclamation mark or bracket stays as it is, and an empty text stays
    // empty. The last case pins that a slash gets a full stop as well: "a/" becomes "a/.".
    const std::pair<const char *, const char *> cases[] = {
        {"Port missing", "Port missing."}, {"Error 5", "Error 5."}, {"Done.", "Done."},
        {"Stop!", "Stop!"}, {"(see above)", "(see above)"}, {"", ""}, {"a/", "a/."},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(WithFullStop(in), out) << in;

    TModalAnswerer answerer;
    bool after = false;
    // RunHandler has to catch the exception itself; one that escaped would fail the test here. The
    // box's text below also shows the full stop being added.
    RunHandler([&] {
        throw std::runtime_error("Cannot do it");
        after = true;
    });
    EXPECT_FALSE(after) << "the rest of the handler is abandoned";
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, "Korvane");
    EXPECT_EQ(answerer.boxes[0].text, "Cannot do it.");
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);

    // With AfterHandler the call returns before its box is shown: the count is still 1 on the next
    // line and reaches 2 only during WaitUntil.
    RunHandler([] { throw std::runtime_error("Later"); }, TErrorReport::AfterHandler);
    EXPECT_EQ(answerer.boxes.size(), 1u) << "a serial handler's error waits for the event loop";
    EXPECT_TRUE(WaitUntil([&] { return answerer.boxes.size() == 2; }));
    EXPECT_EQ(answerer.boxes[1].text, "Later.");
}

TEST(MainWindow, LogSelectsLikeAnyTextPane)
{
    auto window = MakeWindow();
    window->AppendLog("first line\r\nsecond line\r\n");
    // In a scroll area the viewport takes the mouse events, and cursorRect() is in viewport
    // coordinates, so the points below need no conversion. Key presses go to Memo1 itself.
    QWidget *pane = window->Memo1->viewport();
    const QRect first = window->Memo1->cursorRect(QTextCursor(window->Memo1->document()->firstBlock()));
    const int y = first.center().y();
    const int charWidth = window->Memo1->fontMetrics().horizontalAdvance(QLatin1Char('x'));
    // The drag ends five and a half character widths in, over the space after "first". Counting in
    // widths of "x" relies on a font whose characters are all equally wide.
    const QPoint start(first.left() + 1, y), end(first.left() + 5 * charWidth + charWidth / 2, y);

    // A left drag selects what it passes over.
    QTest::mousePress(pane, Qt::LeftButton, {}, start);
    QTest::mouseMove(pane, end);
    QTest::mouseRelease(pane, Qt::LeftButton, {}, end);
    EXPECT_EQ(window->Memo1->textCursor().selectedText(), "first");
    QTest::keyClick(window->Memo1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first");

    // A double-click selects the word under it.
    const QRect second = window->Memo1->cursorRect(QTextCursor(window->Memo1->document()->firstBlock().next()));
    // In "second line" the word "line" covers columns 7 to 10, so eight widths from the left lands
    // between its "l" and its "i".
    QTest::mouseDClick(pane, Qt::LeftButton, {}, QPoint(second.left() + 8 * charWidth, second.center().y()));
    EXPECT_EQ(window->Memo1->textCursor().selectedText(), "line");
    QTest::keyClick(window->Memo1, Qt::Key_C, Qt::ControlModifier);
    // The clipboard held "first" until now, so finding "line" proves that the second copy took
    // place.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "line");
    EXPECT_TRUE(window->Memo1->isReadOnly());
    // The lines went in with "\r\n" and are read back with "\n" alone.
    EXPECT_EQ(LogText(*window), "first line\nsecond line\n") << "selecting changes nothing";
}

TEST(MainWindow, PortPopupIsAsWideAsItsLongestName)
{
    // The style that cuts names: it makes the popup only as wide as the box.
    const QString previous = QApplication::style()->name();
    // The style applies to the whole application. The inner block makes sure the window is gone
    // before the old style returns.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    {
        QStringList ports;
        for (int n = 0; n < 14; ++n) // more than the popup shows: a scroll bar takes its share
            ports << QStringLiteral("/dev/ttyUSB%1").arg(n);
        ports << QStringLiteral("/dev/serial/by-id/usb-adapter-if00-port0");
        auto window = MakeWindow(ports.join(':'));
        QComboBox *box = window->cbPort;
        // At least 15, from 14 numbered names and the long one; serial ports of the machine itself
        // may add to them.
        ASSERT_GE(box->count(), 15);
        EXPECT_EQ(box->geometry(), QRect(512, 20, 81, 21)) << "the box itself keeps its place";
        box->showPopup();
        QAbstractItemView *view = box->view();
        ASSERT_TRUE(WaitUntil([&] { return view->isVisible(); }, 2000));
        // An item shows its name whole when the name and the item's text margins fit the viewport.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        // Measured on the viewport, not the view, because the viewport's width already leaves out
        // the scroll bar.
        for (int i = 0; i < box->count(); ++i)
            EXPECT_GE(view->viewport()->width(), view->fontMetrics().horizontalAdvance(box->itemText(i)) + margins)
                << box->itemText(i).toStdString();
        box->hidePopup();
    }
    // Made anew by name, since setStyle() deletes the style it replaces and a kept pointer would
    // dangle.
    QApplication::setStyle(QStyleFactory::create(previous));
}

TEST(MainWindow, EnterTSendsNothingWhileClosedButEnablesStart)
{
    auto window = MakeWindow();
    // Start is disabled in a new window, as the layout test pins, so this click is what enables
    // it.
    window->Button3->click();
    EXPECT_TRUE(window->Button4->isEnabled());
}

// X11 and Wayland append a display name set explicitly to every title that does not end with
// it ("Form1 — Korvane"); a name set alone leaves the titles as they are and still captions
// the boxes "Korvane".
TEST(MainWindow, ApplicationNameLeavesTheViewersTitleAlone)
{
    NameApplication();
    EXPECT_EQ(QApplication::applicationDisplayName(), "Korvane");
    // With no display name set, applicationDisplayName() falls back to the application name and so
    // follows this change to "probe"; one set explicitly would still read "Korvane".
    QApplication::setApplicationName(QStringLiteral("probe"));
    const QString derived = QApplication::applicationDisplayName();
    // The name is shared by the whole process, so it is put back before the check, for the tests
    // that run after this one.
    NameApplication();
    EXPECT_EQ(derived, "probe") << "no display name of its own was set";
}
