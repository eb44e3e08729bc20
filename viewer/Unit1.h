// SPDX-License-Identifier: MIT
// The grid viewer window: lays the log text out one character per cell and
// lets the user mark columns and rows by clicking cells.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPainter;
class QStyleOptionViewItem;
class QTableWidget;
struct TGridState;

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // redactorText returns the main window's whole log text ("\r\n" line ends).
    explicit TForm1(std::function<QString()> redactorText, QWidget *parent = nullptr);

    QTableWidget *SGrid = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;

    // Runs each time the window goes from hidden to shown: lays out another copy
    // of the log text where the previous one stopped.
    void FormShow();
    // The grid was clicked or its current cell moved: toggle that cell's column and row marks.
    void SGridClick();
    // Paints one cell; marked columns and rows stand out unless the cell is selected.
    void SGridDrawCell(QPainter *painter, const QStyleOptionViewItem &option, int col, int row) const;

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void createControls();
    void setCellText(int col, int row, const QString &text);
    void fitOuterSize();

    std::function<QString()> m_redactorText;
    TGridState &m_state;
    bool m_outerSizeFitted = false;
};
