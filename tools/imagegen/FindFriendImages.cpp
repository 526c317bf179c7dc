// The find-friends tab's pictures: the card behind each of its entries.

#include "Canvas2x.h"

#include <QPainter>
#include <QString>

void drawFindFriendImages(const QString &dir) {
    // A white card with a thin lilac edge and a faint shadow under it, stretched from its 4-point
    // corners to the entry's size.
    Canvas2x::save(dir + QStringLiteral("/findFriend_searchBack@2x.png"), {12, 12}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 22));
        p.drawRoundedRect(QRectF(0, 1, 12, 11), 3, 3);
        p.setPen(QPen(QColor(214, 210, 222), 0.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0.25, 0.25, 11.5, 11), 3, 3);
    });
}
