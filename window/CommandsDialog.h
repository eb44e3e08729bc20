// SPDX-License-Identifier: MIT
#pragma once
// Tools > Commands > Edit: adds, renames, reorders and removes the saved command lines and sets
// their keys, up to kMaxSavedCommands of them. Nothing is kept until OK, which refuses a command
// without a line; a key another command has is taken from it only when the user says so, and
// changes are dropped (Escape, Cancel, closing) only when the user says so.

#include "window/SavedCommands.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TCommandsDialog : public QDialog {
    Q_OBJECT
public:
    TCommandsDialog(std::vector<TSavedCommand> commands, QWidget *parent);
    const std::vector<TSavedCommand> &Commands() const { return commands_; }
    void accept() override;
    void reject() override;

private:
    void Fill();
    void ShowCurrent();
    void Add();
    void Remove();
    void Move(int by);
    void SetKey(int key);

    const std::vector<TSavedCommand> original_;

    std::vector<TSavedCommand> commands_;
    QListWidget *list_ = nullptr;
    QLineEdit *name_ = nullptr, *line_ = nullptr;
    QComboBox *key_ = nullptr;
    QPushButton *add_ = nullptr, *remove_ = nullptr, *up_ = nullptr, *down_ = nullptr;
    bool filling_ = false;
};
