/*
 * Hands the frame to the button base and resets the row path and colour on destruction.
 */
#include "KTableViewButton.h"

KTableViewButton::KTableViewButton(const QRectF &frame) : ui::Button(frame) {}

KTableViewButton::~KTableViewButton() {
    indexPath = ui::IndexPath();
    m_bColor = QColor();
}
