// SPDX-License-Identifier: MIT
#pragma once
// The port list box: says when its list is about to drop down, so the list can be read anew
// and an adapter plugged in since start-up shows up.

#include <QComboBox>

class TPortBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void aboutToShowPopup();
};
