// SPDX-License-Identifier: MIT
#include "window/CommandsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Edits a working copy of the saved commands through a list and three fields for the current row.
// A change of row loads the fields from the copy, and typing in them writes straight back to it
// and to the row's caption. One flag, filling_, is set while code rather than the user changes the
// widgets, so that their signals do not write back or ask questions. Changes to the list's makeup
// rebuild it through Fill(). Closing with Ok checks the lines first, and cancelling compares the
// copy with the one kept from the start.
const QString kTitle = QStringLiteral("Commands");

// An empty name with the line "help" and key 5 gives "help  (F5)". The number is put into the
// suffix alone, so a "%1" inside a name stays as typed.
QString Caption(const TSavedCommand &command)
{
    const QString name = command.Name.isEmpty() ? command.Line : command.Name;
    return command.Key == 0 ? name : name + QStringLiteral("  (F%1)").arg(command.Key);
}

QPushButton *Button(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A push button in a dialog is auto-default, so one of these holding the focus would take
    // Enter over from Ok.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Members are initialised in the order the class declares them, so original_ has to come before
// commands_: it copies the parameter that commands_ then moves from.
TCommandsDialog::TCommandsDialog(std::vector<TSavedCommand> commands, QWidget *parent)
    : QDialog(parent), original_(commands), commands_(std::move(commands))
{
    setObjectName(QStringLiteral("CommandsDialog"));
    setWindowTitle(QStringLiteral("Commands"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("CommandList"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("CommandName"));
    line_ = new QLineEdit(this);
    line_->setObjectName(QStringLiteral("CommandLine"));
    key_ = new QComboBox(this);
    key_->setObjectName(QStringLiteral("CommandKey"));
    // The item data 0 matches a command whose Key is 0, which has no key.
    key_->addItem(QStringLiteral("none"), 0);
    for (int key = kFirstCommandKey; key <= kLastCommandKey; ++key)
        key_->addItem(QStringLiteral("F%1").arg(key), key);
    add_ = Button(QStringLiteral("&Add"), "AddCommand", this);
    remove_ = Button(QStringLiteral("&Remove"), "RemoveCommand", this);
    up_ = Button(QStringLiteral("&Up"), "MoveUp", this);
    down_ = Button(QStringLiteral("&Down"), "MoveDown", this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Name"), name_);
    fields->addRow(QStringLiteral("&Line"), line_);
    fields->addRow(QStringLiteral("&Key"), key_);
    auto *side = new QVBoxLayout;
    side->addWidget(add_);
    side->addWidget(remove_);
    side->addWidget(up_);
    side->addWidget(down_);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    connect(list_, &QListWidget::currentRowChanged, this, [this] { ShowCurrent(); });
    // Only this row's caption is renewed: a full Fill() would set the field's text again while the
    // user is typing in it.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (const int row = list_->currentRow(); !filling_ && row >= 0) {
            commands_[std::size_t(row)].Name = text;
            list_->item(row)->setText(Caption(commands_[std::size_t(row)]));
        }
    });
    connect(line_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (const int row = list_->currentRow(); !filling_ && row >= 0) {
            commands_[std::size_t(row)].Line = text;
            list_->item(row)->setText(Caption(commands_[std::size_t(row)]));
        }
    });
    connect(key_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_ && list_->currentRow() >= 0)
            SetKey(key_->currentData().toInt());
    });
    connect(add_, &QPushButton::clicked, this, [this] { Add(); });
    connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
    connect(up_, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { Move(1); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Fill();
    list_->setCurrentRow(commands_.empty() ? -1 : 0);
    ShowCurrent();
}

// The list as the commands stand, the current row kept.
void TCommandsDialog::Fill()
{
    // Read before clear(), which leaves no current row. With the last of three commands removed,
    // row 2 becomes min(2, 1) = 1; an emptied list gives -1, no row.
    const int row = list_->currentRow();
    filling_ = true;
    list_->clear();
    for (const TSavedCommand &command : commands_)
        list_->addItem(Caption(command));
    list_->setCurrentRow(std::min(row, int(commands_.size()) - 1));
    filling_ = false;
    ShowCurrent();
}

void TCommandsDialog::ShowCurrent()
{
    // Clearing and refilling the list moves its current row while rows and commands do not match
    // yet; Fill() calls again when they do.
    if (filling_)
        return;
    const int row = list_->currentRow();
    const bool any = row >= 0;
    // Without the flag, setting the name would count as typing, and setting the key would run
    // SetKey() and perhaps its question.
    filling_ = true;
    name_->setText(any ? commands_[std::size_t(row)].Name : QString());
    line_->setText(any ? commands_[std::size_t(row)].Line : QString());
    key_->setCurrentIndex(any ? key_->findData(commands_[std::size_t(row)].Key) : 0);
    filling_ = false;
    for (QWidget *field : {static_cast<QWidget *>(name_), static_cast<QWidget *>(line_), static_cast<QWidget *>(key_),
                           static_cast<QWidget *>(remove_)})
        field->setEnabled(any);
    up_->setEnabled(row > 0);
    down_->setEnabled(any && row + 1 < int(commands_.size()));
    // No more than the next run reads back.
    add_->setEnabled(int(commands_.size()) < kMaxSavedCommands);
}

void TCommandsDialog::Add()
{
    if (int(commands_.size()) >= kMaxSavedCommands)
        return;
    commands_.push_back({QStringLiteral("New command"), QString(), 0});
    Fill();
    // Selecting the new row loads its name into the field, so this has to come before selectAll()
    // for typing to replace that name.
    list_->setCurrentRow(int(commands_.size()) - 1);
    name_->setFocus();
    name_->selectAll();
}

void TCommandsDialog::Remove()
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    commands_.erase(commands_.begin() + row);
    Fill();
}

void TCommandsDialog::Move(int by)
{
    const int row = list_->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= int(commands_.size()))
        return;
    std::swap(commands_[std::size_t(row)], commands_[std::size_t(to)]);
    Fill();
    // Fill() keeps the row number, which now holds the neighbour; this makes the selection follow
    // the moved command.
    list_->setCurrentRow(to);
}

// Needs a current row, which the key box's handler checks. Nothing is changed before the question
// is answered, so No leaves every command as it was. Key 0 may be shared and never asks.
void TCommandsDialog::SetKey(int key)
{
    const std::size_t row = std::size_t(list_->currentRow());
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (i == row || key == 0 || commands_[i].Key != key)
            continue;
        const TSavedCommand &holder = commands_[i];
        // The name goes in last, so a "%1" within it is not taken for a place to fill.
        QMessageBox ask(QMessageBox::Question, kTitle,
                        QStringLiteral("F%1 is given to \"%2\". Take it from that command?")
                            .arg(key)
                            .arg(holder.Name.isEmpty() ? holder.Line : holder.Name),
                        QMessageBox::Yes | QMessageBox::No, this);
        // Otherwise a name that looks like HTML would be shown formatted instead of as typed.
        ask.setTextFormat(Qt::PlainText);
        ask.setDefaultButton(QMessageBox::No);
        if (ask.exec() != QMessageBox::Yes) {
            ShowCurrent(); // the key the command had
            return;
        }
        break;
    }
    GiveKeyTo(commands_, row, key);
    Fill();
}

// A command is a line to send: without one there is nothing to send. An empty name stands for
// the line, as the menu shows it.
void TCommandsDialog::accept()
{
    // Every line is checked before any name is filled in, so a refusal alters no command.
    // Selecting the faulty row also loads its fields, ready for the line to be typed.
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (!commands_[i].Line.trimmed().isEmpty())
            continue;
        list_->setCurrentRow(int(i));
        const QString who = commands_[i].Name.trimmed().isEmpty() ? QStringLiteral("A command without a name")
                                                                  : QStringLiteral("\"%1\"").arg(commands_[i].Name);
        QMessageBox refuse(QMessageBox::Warning, kTitle,
                           who + QStringLiteral(" has no line to send. Type its line, or Remove the command."),
                           QMessageBox::Ok, this);
        refuse.setTextFormat(Qt::PlainText);
        refuse.exec();
        line_->setFocus();
        return;
    }
    for (TSavedCommand &command : commands_)
        if (command.Name.trimmed().isEmpty())
            command.Name = command.Line;
    QDialog::accept();
}

// Escape, Cancel and the window's close button all come here.
void TCommandsDialog::reject()
{
    // Compares contents, not whether anything was touched: a name changed and then typed back
    // raises no question.
    if (commands_ != original_) {
        QMessageBox ask(QMessageBox::Question, kTitle, QStringLiteral("Discard the changes to the commands?"),
                        QMessageBox::NoButton, this);
        ask.setTextFormat(Qt::PlainText);
        QPushButton *discard = ask.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
        QPushButton *keep = ask.addButton(QStringLiteral("&Keep Editing"), QMessageBox::RejectRole);
        ask.setDefaultButton(keep);
        // Escape in the question counts as Keep Editing, so only a press of Discard gets past the
        // check below.
        ask.setEscapeButton(keep);
        ask.exec();
        if (ask.clickedButton() != discard)
            return;
    }
    QDialog::reject();
}
