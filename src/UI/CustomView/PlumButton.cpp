/*
 * Creates a plum button, styles it and adds it to the parent, returning it for further setup.
 */
#include "PlumButton.h"

#include "Button.h"
#include "Font.h"
#include "Layer.h"

#include <QColor>

ui::Button *PlumButton::add(ui::View *parent, const QRectF &frame, const QString &title, int tag, double fontSize,
                            double cornerRadius) {
    auto *b = new ui::Button(frame);
    b->setTitle(title);
    b->setTag(tag);
    b->setBackgroundColor(QColor(132, 78, 130));
    // Zero or a negative radius leaves the layer's corners as they are.
    if (cornerRadius > 0)
        b->layer()->setCornerRadius(cornerRadius);
    b->setFont(ui::Font::systemFontOfSize(fontSize));
    parent->addSubview(b);
    return b;
}
