/*
 * Recolours only the placeholder role in the inner line edit's palette, leaving its other colours
 * alone; without a line edit, the colour reads back as an invalid QColor.
 */
#include "KUITextField.h"

#include <QLineEdit>
#include <QPalette>

KUITextField::KUITextField(const QRectF &frame) : ui::TextField(frame) {
    if (QLineEdit *edit = lineEdit()) {
        QPalette p = edit->palette();
        p.setColor(QPalette::PlaceholderText, Qt::blue);
        edit->setPalette(p);
    }
}

QColor KUITextField::placeholderColor() const {
    return lineEdit() ? lineEdit()->palette().color(QPalette::PlaceholderText) : QColor();
}
