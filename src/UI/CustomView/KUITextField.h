#pragma once
// KUITextField: a text field whose placeholder is drawn in blue.

#include "TextField.h"

class KUITextField : public ui::TextField {
    Q_OBJECT
public:
    explicit KUITextField(const QRectF &frame = QRectF());
    QColor placeholderColor() const;
};
