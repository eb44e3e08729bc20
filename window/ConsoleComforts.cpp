// SPDX-License-Identifier: MIT
// Small comforts of the console: the command line recalls the lines typed since start, and
// the port list's popup is wide enough for its longest name.
#include "window/Main.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

// Up and Down in the command line, as in a shell; every other key goes on as before.
class THistoryKeys : public QObject {
public:
    THistoryKeys(QLineEdit *edit, TCommandHistory &history) : QObject(edit), edit_(edit), history_(history) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Up)
            edit_->setText(history_.Up(edit_->text()));
        else if (key->key() == Qt::Key_Down)
            edit_->setText(history_.Down(edit_->text()));
        else
            return false;
        return true;
    }

private:
    QLineEdit *edit_;
    TCommandHistory &history_;
};

// Some styles make the popup only as wide as the box, which cuts a name like /dev/ttyUSB7:
// it is made as wide as a box that shows the longest name whole, plus the scroll bar.
void FitPopupToNames(QComboBox *box)
{
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    int width = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, 0), box).width();
    if (box->count() > box->maxVisibleItems())
        width += box->view()->verticalScrollBar()->sizeHint().width();
    box->view()->setMinimumWidth(width);
}

} // namespace

void TMainForm::BindComforts()
{
    Edit1->installEventFilter(new THistoryKeys(Edit1, history_));

    // Whenever the names change, however they are filled.
    QAbstractItemModel *names = cbPort->model();
    const auto fit = [this] { FitPopupToNames(cbPort); };
    connect(names, &QAbstractItemModel::rowsInserted, this, fit);
    connect(names, &QAbstractItemModel::rowsRemoved, this, fit);
    connect(names, &QAbstractItemModel::modelReset, this, fit);
    connect(names, &QAbstractItemModel::dataChanged, this, fit);
    fit();
}
