// SPDX-License-Identifier: MIT
#include "window/PortBox.h"

// Signals first, so a directly connected slot can refill the list before it drops.
void TPortBox::showPopup()
{
    emit aboutToShowPopup();
    QComboBox::showPopup();
}
