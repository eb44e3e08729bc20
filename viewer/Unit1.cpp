// SPDX-License-Identifier: MIT
#include "viewer/Unit1.h"

#include "viewer/GridLayout.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Where the window first appears, frame and title bar included.
constexpr QPoint kFramePos(125, 169);
constexpr QSize kFrameSize(855, 608);
// The controls' extent: the window scrolls when made smaller than this.
constexpr QSize kContentSize(841, 397);

QFont sansFont(int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Log glyphs are laid out one per 17x15 cell; a fixed-pitch face keeps them inside it.
QFont cellFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(11);
    return font;
}

// A string grid whose click follows the log viewer's rules: a click is raised when
// the left button is released after a single press (the second press of a
// double-click does not count), and whenever a key or the wheel moves the current
// cell. Shift+press and dragging extend the selection without moving the current cell.
class TStringGrid final : public QTableWidget
{
public:
    std::function<void()> onClick;

    explicit TStringGrid(QWidget *parent) : QTableWidget(parent)
    {
        connect(this, &QTableWidget::currentCellChanged, this,
                [this](int row, int col, int prevRow, int prevCol) {
                    // A press moves the current cell too, but its click comes on release.
                    if (!m_pressMovesCurrent && row >= 0 && col >= 0
                        && (row != prevRow || col != prevCol))
                        click();
                });
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() != Qt::LeftButton)
            return;
        m_pressed = false;
        setFocus(Qt::MouseFocusReason);
        const QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid())
            return;
        if (event->modifiers() & Qt::ShiftModifier) {
            m_anchor = currentIndex();
            selectRange(m_anchor, index);
        } else {
            m_anchor = index;
            QScopedValueRollback<bool> guard(m_pressMovesCurrent, true);
            QTableWidget::mousePressEvent(event);
        }
        m_pressed = true;
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // With a button held the base class would drag the current cell along.
        if (event->buttons() == Qt::NoButton) {
            QTableWidget::mouseMoveEvent(event);
            return;
        }
        event->accept();
        const QModelIndex index = indexAt(event->position().toPoint());
        if (m_pressed && (event->buttons() & Qt::LeftButton) && index.isValid())
            selectRange(m_anchor, index);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool wasClick = m_pressed && event->button() == Qt::LeftButton;
        if (event->button() == Qt::LeftButton)
            m_pressed = false;
        QTableWidget::mouseReleaseEvent(event);
        if (wasClick)
            click();
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // Stands in for the second press: the release that follows is not a click.
        m_pressed = false;
        event->accept();
    }

    void wheelEvent(QWheelEvent *event) override
    {
        event->accept();
        m_wheelAngle += event->angleDelta().y();
        for (; m_wheelAngle >= 120; m_wheelAngle -= 120)
            moveCurrentRow(-1);
        for (; m_wheelAngle <= -120; m_wheelAngle += 120)
            moveCurrentRow(+1);
    }

    // Typing must not jump to a cell whose text starts with the key.
    void keyboardSearch(const QString &) override {}

private:
    void click()
    {
        if (onClick)
            onClick();
    }

    void moveCurrentRow(int delta)
    {
        const QModelIndex current = currentIndex();
        const int row = current.row() + delta;
        if (current.isValid() && row >= 0 && row < rowCount())
            setCurrentIndex(model()->index(row, current.column()));
    }

    void selectRange(const QModelIndex &a, const QModelIndex &b)
    {
        if (!a.isValid() || !b.isValid())
            return;
        const QModelIndex topLeft = model()->index(qMin(a.row(), b.row()), qMin(a.column(), b.column()));
        const QModelIndex bottomRight = model()->index(qMax(a.row(), b.row()), qMax(a.column(), b.column()));
        selectionModel()->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
    }

    bool m_pressed = false;            // a single press is waiting for its release
    bool m_pressMovesCurrent = false;  // the base class is handling a press
    QPersistentModelIndex m_anchor;    // fixed end of a mouse-extended selection
    int m_wheelAngle = 0;              // wheel rotation not yet turned into rows
};

class TCellDelegate final : public QStyledItemDelegate
{
public:
    TCellDelegate(const TForm1 &form, QObject *parent) : QStyledItemDelegate(parent), m_form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        m_form.SGridDrawCell(painter, opt, index.column(), index.row());
    }

private:
    const TForm1 &m_form;
};

} // namespace

TForm1::TForm1(std::function<QString()> redactorText, QWidget *parent)
    : QWidget(parent, Qt::Window), m_redactorText(std::move(redactorText)), m_state(ProgramGridState())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(sansFont(11));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);

    createControls();

    // Until the window system reports its frame, the client takes the whole size.
    move(kFramePos);
    resize(kFrameSize);
}

void TForm1::createControls()
{
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    content->setFixedSize(kContentSize);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    auto *grid = new TStringGrid(content);
    SGrid = grid;
    SGrid->setObjectName(QStringLiteral("SGrid"));
    SGrid->setGeometry(7, 48, 834, 297);
    SGrid->setColumnCount(TGridState::ColCount);
    SGrid->setRowCount(TGridState::RowCount);
    for (QHeaderView *header : {SGrid->horizontalHeader(), SGrid->verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    SGrid->horizontalHeader()->setDefaultSectionSize(17);
    SGrid->verticalHeader()->setDefaultSectionSize(15);
    SGrid->setShowGrid(true);
    SGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    SGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    SGrid->setTabKeyNavigation(false);  // Tab moves on to Edit1
    SGrid->setFont(cellFont());
    SGrid->setItemDelegate(new TCellDelegate(*this, SGrid));
    for (int row = 0; row < TGridState::RowCount; ++row)
        for (int col = 0; col < TGridState::ColCount; ++col)
            if (!m_state.cell(col, row).isEmpty())
                setCellText(col, row, m_state.cell(col, row));
    SGrid->setCurrentCell(0, 0);
    grid->onClick = [this] { SGridClick(); };

    Label1 = new QLabel(QStringLiteral("Команда"), content);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 352, 76, 20);
    Label1->setFont(sansFont(16, true));

    Edit1 = new QLineEdit(QStringLiteral("Edit1"), content);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 376, 257, 21);

    Edit2 = new QLineEdit(QStringLiteral("Edit2"), content);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(296, 376, 457, 21);

    setTabOrder(SGrid, Edit1);
    setTabOrder(Edit1, Edit2);
}

void TForm1::FormShow()
{
    const QString text = m_redactorText ? m_redactorText() : QString();
    LayOutText(m_state, text, [this](int col, int row, const QString &cell) { setCellText(col, row, cell); });
}

void TForm1::SGridClick()
{
    ToggleMarks(m_state, SGrid->currentColumn(), SGrid->currentRow());
    SGrid->viewport()->update();  // a mark recolours a whole column and row
}

void TForm1::SGridDrawCell(QPainter *painter, const QStyleOptionViewItem &option, int col, int row) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const bool marked = !selected && IsMarked(m_state, col, row);

    QStyleOptionViewItem background(option);
    background.text.clear();
    if (marked) {
        painter->fillRect(option.rect, Qt::blue);
    } else {
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    }

    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    painter->save();
    painter->setFont(option.font);
    painter->setPen(marked     ? QColor(Qt::green)
                    : selected ? option.palette.color(group, QPalette::HighlightedText)
                               : option.palette.color(group, QPalette::Text));
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.text);
    painter->restore();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring from minimized arrives as a spontaneous show: the window was never hidden.
    if (event->spontaneous())
        return;
    FormShow();
    if (!m_outerSizeFitted)
        QTimer::singleShot(0, this, &TForm1::fitOuterSize);
}

void TForm1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Window managers often report the frame a moment after mapping, with a move.
    fitOuterSize();
}

void TForm1::setCellText(int col, int row, const QString &text)
{
    if (QTableWidgetItem *item = SGrid->item(row, col)) {
        item->setText(text);
        return;
    }
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    SGrid->setItem(row, col, item);
}

// Qt sizes a window by its client area; once the frame is known, shrink the
// client so the whole window keeps the intended outer size.
void TForm1::fitOuterSize()
{
    if (m_outerSizeFitted || !isVisible())
        return;
    const QSize frameExtra = frameGeometry().size() - size();
    if (frameExtra == QSize(0, 0))
        return;  // no frame, or not reported yet
    m_outerSizeFitted = true;
    resize(kFrameSize - frameExtra);
}
