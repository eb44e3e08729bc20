/*
 * Signals that the list is about to open, before Qt shows it, so a directly connected slot can
 * still change the entries.
 */
#include "app/PortBox.h"

void TPortBox::showPopup()
{
    emit aboutToShowPopup();
    QComboBox::showPopup();
}
