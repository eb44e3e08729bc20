// SPDX-License-Identifier: MIT
// The main window's controls, places, captions, fonts, initial state and tab order.
#include "window/Main.h"

#include "window/PortBox.h"
#include "link/SerialLink.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The fonts the layout names, with the nearest ones where those are missing.
QFont LayoutFont(const QStringList &families, QFont::StyleHint hint, int pixelHeight)
{
    QFont font;
    font.setFamilies(families);
    // The hint counts only when none of the named families is installed; Qt then picks a font of
    // that style.
    font.setStyleHint(hint);
    // Pixels rather than points, since the controls are placed in pixels too and a point size
    // would grow with the screen's DPI while they stayed put.
    font.setPixelSize(pixelHeight);
    return font;
}

// Creates a W as a child of parent, which owns and deletes it. The coordinates are relative to
// that parent, not to the window, and the name becomes the object name that findChild can look up.
template <typename W>
W *Place(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// The width given is a minimum and the left edge stays, so a long caption grows to the right only.
// START begins at 3 and is 36 wide, ending just before edTrack at 40; a wider font makes it run
// under that field.
QLabel *Caption(QWidget *parent, const char *name, const char *text, int left, int top, int width, int height)
{
    auto *label = Place<QLabel>(parent, name, left, top, width, height);
    label->setText(QLatin1String(text));
    // Labels size themselves to their caption, so a wider stand-in font never clips it.
    label->resize(std::max(width, label->sizeHint().width()), height);
    return label;
}

// Works for any W with setText: on a button or check box the text is its label, on a line edit its
// starting content. Unlike Caption it keeps the exact width given.
template <typename W>
W *Captioned(QWidget *parent, const char *name, const char *text, int left, int top, int width, int height)
{
    auto *widget = Place<W>(parent, name, left, top, width, height);
    widget->setText(QLatin1String(text));
    return widget;
}

} // namespace

// Order matters here: the window font comes first because children inherit it and Caption measures
// with it, the controls come before the state and tab order that use them, and the menu bar comes
// before the size is frozen.
void TMainForm::BuildLayout()
{
    setWindowTitle(QStringLiteral("Korvane"));
    setWindowIcon(QIcon(QStringLiteral(":/icon")));
    setFont(LayoutFont({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}, QFont::SansSerif, 11));
    // Fixed size, minimize but no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The height is the lower panel's top plus its height, 477 + 44 = 521; moving one of them
    // means changing the other.
    client->setFixedSize(740, 521);
    setCentralWidget(client);

    Panel1 = Place<QFrame>(client, "Panel1", 0, 0, 740, 81);
    cbCommand = Place<QComboBox>(Panel1, "cbCommand", 8, 16, 113, 21);
    cbCommand->setEditable(true);
    cbCommand->setInsertPolicy(QComboBox::NoInsert);
    cbCommand->addItems({QStringLiteral("Read"), QStringLiteral("Write")});
    // Adding items to an empty combo box selects the first one, so the selection is taken back.
    // This also empties the edit field, which is why the prompt text is set afterwards.
    cbCommand->setCurrentIndex(-1);
    cbCommand->setEditText(QStringLiteral("Select command"));
    Button4 = Captioned<QPushButton>(Panel1, "Button4", "Start", 8, 48, 57, 25);
    Button4->setEnabled(false);
    Button3 = Captioned<QPushButton>(Panel1, "Button3", "Enter T", 64, 48, 57, 25);

    GroupBox1 = Place<QGroupBox>(Panel1, "GroupBox1", 128, 8, 321, 65);
    // One title serves as the headings of all five columns, spaced out with blanks, so its
    // alignment over the fields depends on the window font.
    GroupBox1->setTitle(QStringLiteral("               Track        Head           Sector        Bytes        Buffer      "));
    Label6 = Caption(GroupBox1, "Label6", "START", 3, 24, 36, 13);
    Label7 = Caption(GroupBox1, "Label7", "END", 16, 40, 23, 13);
    // Columns start every 56 pixels from 40 (40, 96, 152, 208, 264): 49 for the field and 7 for
    // the gap. The start row is at 16, the end row at 36.
    edTrack = Captioned<QLineEdit>(GroupBox1, "edTrack", "0", 40, 16, 49, 21);
    edHead = Captioned<QLineEdit>(GroupBox1, "edHead", "0", 96, 16, 49, 21);
    edStartSector = Captioned<QLineEdit>(GroupBox1, "edStartSector", "0", 152, 16, 49, 21);
    edBytes = Captioned<QLineEdit>(GroupBox1, "edBytes", "512", 208, 16, 49, 21);
    edBytes->setEnabled(false);
    edBuffer = Captioned<QLineEdit>(GroupBox1, "edBuffer", "0", 264, 16, 49, 21);
    edEndTrack = Captioned<QLineEdit>(GroupBox1, "edEndTrack", "0", 40, 36, 49, 21);
    edEndHead = Captioned<QLineEdit>(GroupBox1, "edEndHead", "0", 96, 36, 49, 21);
    edEndHead->setEnabled(false);
    edEndSector = Captioned<QLineEdit>(GroupBox1, "edEndSector", "0", 152, 36, 49, 21);

    Label2 = Caption(Panel1, "Label2", "BaudRate", 460, 52, 48, 13);
    Label1 = Caption(Panel1, "Label1", "Port", 489, 24, 19, 13);
    // Must be created as a TPortBox: BuildPortTools casts cbPort to that type without a check to
    // connect its aboutToShowPopup signal.
    cbPort = Place<TPortBox>(Panel1, "cbPort", 512, 20, 81, 21);
    cbBaudRate = Place<QComboBox>(Panel1, "cbBaudRate", 512, 48, 81, 21);
    for (int rate : TSerialLink::kBaudRates)
        cbBaudRate->addItem(QString::number(rate));
    cbBaudRate->setCurrentIndex(-1); // the creation handler picks 9600
    btnConnect = Captioned<QPushButton>(Panel1, "btnConnect", "Connect", 600, 20, 63, 21);
    btnDisconnect = Captioned<QPushButton>(Panel1, "btnDisconnect", "Disconnect", 600, 48, 63, 21);
    btnDisconnect->setEnabled(false);
    cbSetRTS = Captioned<QCheckBox>(Panel1, "cbSetRTS", "Set RTS", 672, 24, 65, 17);
    cbSetDTR = Captioned<QCheckBox>(Panel1, "cbSetDTR", "Set DTR", 672, 50, 65, 17);
    for (QCheckBox *box : {cbSetRTS, cbSetDTR}) {
        box->setChecked(true);
        box->setEnabled(false);
    }
    // The line indicators lie beyond the panel's right edge and stay hidden.
    Image1 = Place<QLabel>(Panel1, "Image1", 752, 7, 16, 10);
    Image2 = Place<QLabel>(Panel1, "Image2", 752, 24, 16, 10);
    Image3 = Place<QLabel>(Panel1, "Image3", 752, 41, 16, 10);
    Label3 = Caption(Panel1, "Label3", "CTS", 773, 6, 21, 13);
    Label4 = Caption(Panel1, "Label4", "DSR", 773, 23, 23, 13);
    Label5 = Caption(Panel1, "Label5", "RLSD", 773, 40, 29, 13);
    // Hidden explicitly, since child widgets otherwise appear together with their parent.
    for (QWidget *w : std::initializer_list<QWidget *>{Image1, Image2, Image3, Label3, Label4, Label5})
        w->hide();

    Panel2 = Place<QFrame>(client, "Panel2", 0, 477, 740, 44);
    Edit1 = Place<QLineEdit>(Panel2, "Edit1", 4, 6, 185, 24);
    Edit1->setFont(LayoutFont({"Courier New", "Liberation Mono", "DejaVu Sans Mono"}, QFont::TypeWriter, 13));
    btnSend = Captioned<QPushButton>(Panel2, "btnSend", "Send", 196, 6, 49, 24);
    btnClear = Captioned<QPushButton>(Panel2, "btnClear", "Clear Memo", 244, 6, 68, 24);
    cbCRLF = Captioned<QCheckBox>(Panel2, "cbCRLF", "CR+LF", 513, 10, 53, 17);
    cbCRLF->setChecked(true);
    cbCRLF->hide();
    Button2 = Captioned<QPushButton>(Panel2, "Button2", "Redactor", 592, 11, 57, 25);
    Button2->hide();
    // The list's type is spelled out because pointers to different widget classes give the loop no
    // common type to deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{Edit1, btnSend, btnClear, cbCRLF, Button2})
        w->setEnabled(false);

    Memo1 = Place<QPlainTextEdit>(client, "Memo1", 0, 80, 737, 393);
    Memo1->setReadOnly(true);
    Memo1->setUndoRedoEnabled(false); // a read-only log: its undo record would only hold memory
    // With the bar always there the wrapping width stays the same, so the log isn't wrapped anew
    // when it first outgrows the view. Wrapping at the widget's width is also what makes a
    // horizontal bar needless.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setFont(LayoutFont({"Terminal", "DejaVu Sans Mono", "Liberation Mono"}, QFont::TypeWriter, 17));

    // The same call that follows a lost port or the end of waiting for one, so the program starts
    // in the state it later returns to.
    ShowClosedState();

    const QList<QWidget *> order{btnConnect, cbPort, cbBaudRate, btnDisconnect, cbSetRTS, cbSetDTR, Button4,
                                 edEndTrack, edTrack, edHead, edStartSector, edBuffer, edEndSector, edBytes,
                                 edEndHead, cbCommand, Button3, Edit1, btnSend, btnClear, cbCRLF, Button2, Memo1};
    // Each call links one neighbouring pair, so the loop starts at 1 and the list reads as one
    // chain: btnConnect to cbPort, cbPort to cbBaudRate and so on. Disabled or hidden controls
    // keep their place and are passed over while they are so.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The menu must be filled before the window is sized, as the bar's height adds to the client's
    // 521 pixels; the result is then fixed.
    BuildMenu();
    adjustSize();
    setFixedSize(size());
}

void TMainForm::BuildMenu()
{
    // Items start disabled unless the caller says otherwise; About is the only one here that does.
    auto item = [](QMenu *menu, const char *name, const char *caption, bool enabled = false) {
        QAction *action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        return action;
    };
    auto separator = [](QMenu *menu, const char *name) { menu->addSeparator()->setObjectName(QLatin1String(name)); };
    // The parent only owns the new menu; it shows up nowhere until addMenu puts it into a menu or
    // the bar.
    auto submenu = [](QWidget *parent, const char *name, const char *caption) {
        auto *menu = new QMenu(QString::fromLatin1(caption), parent);
        menu->setObjectName(QLatin1String(name));
        return menu;
    };

    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    File1 = submenu(bar, "File1", "&File");
    Open1 = item(File1, "Open1", "&Open...");
    Save1 = item(File1, "Save1", "&Save");
    SaveAs1 = item(File1, "SaveAs1", "Save &As...");
    separator(File1, "N4");
    Export_Mask = item(File1, "Export_Mask", "&Export Mask");
    separator(File1, "N5");
    Exit1 = item(File1, "Exit1", "E&xit");

    N2 = submenu(bar, "N2", "Family");
    SeriesA1 = submenu(N2, "SeriesA1", "Series A");
    A61 = item(SeriesA1, "A61", "A6");
    SeriesB1 = submenu(N2, "SeriesB1", "Series B");
    B21 = item(SeriesB1, "B21", "B2");
    // Added before the separator and AddHDD1, because entries appear in the order they are added.
    N2->addMenu(SeriesA1);
    N2->addMenu(SeriesB1);
    separator(N2, "N1");
    AddHDD1 = item(N2, "AddHDD1", "Add HDD");

    Other = submenu(bar, "Other", "Other");
    About = item(Other, "About", "About", true);
    separator(Other, "N3");
    Help1 = item(Other, "Help1", "Help");

    for (QMenu *menu : {File1, N2, Other})
        bar->addMenu(menu);
}
