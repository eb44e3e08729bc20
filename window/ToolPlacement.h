// SPDX-License-Identifier: MIT
#pragma once
// Where a tool window (Sector Map, Received Bytes, the find box) opens: where the user left it
// last, kept in the settings file, unless that place is on no screen now; else beside the main
// window, never over its menu bar and fields. Opened, it takes the focus; closed, it hands the
// focus back to the main window.

#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

// The frame's place for a tool window of the frame size wanted, on a screen's free area: right of
// the main window's frame when the screen has room, else left of it, else below; else narrower
// or lower there if no smaller than least; else at the screen's edge over as little of the log
// as will do (no higher and no lower than the log, shrunk to fit if need be), never over keep
// (the menu bar and the fields).
QRect PlaceBeside(const QRect &screen, const QRect &mainFrame, const QRect &keep, const QRect &log, const QSize &frame,
                  const QSize &least);
// True when enough of the window's top edge (where it is grabbed) lies on one of the screens.
bool OnSomeScreen(const QRect &frame);

class TToolPlacement : public QObject {
    Q_OBJECT
public:
    // key: the settings key the tool's place is kept under; keep and log are the main window's
    // widgets the tool must leave alone and may cover.
    TToolPlacement(QWidget &tool, QWidget &main, QWidget &keepTop, QWidget &keepFields, QWidget &log, QString key);
    // Shows the tool, placed the first time, raised and with the focus.
    void Open();
    // The place as the settings file holds it: an empty rectangle when none is kept.
    static QRect Remembered(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Place();
    void Keep() const;

    QWidget &tool_, &main_, &keepTop_, &keepFields_, &log_;
    QString key_;
    bool placed_ = false;
};
