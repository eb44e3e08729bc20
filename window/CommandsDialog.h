#pragma once
// Tools > Commands > Edit: adds, renames, reorders and removes the saved command lines and sets
// their keys, up to kMaxSavedCommands of them. Nothing is kept until OK.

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

private:
    void Fill();
    void ShowCurrent();
    void Add();
    void Remove();
    void Move(int by);

    std::vector<TSavedCommand> commands_;
    QListWidget *list_ = nullptr;
    QLineEdit *name_ = nullptr, *line_ = nullptr;
    QComboBox *key_ = nullptr;
    QPushButton *add_ = nullptr, *remove_ = nullptr, *up_ = nullptr, *down_ = nullptr;
    bool filling_ = false;
};
