// The message centre's and the post rows' own pictures: the four segment icons of the message
// centre (plain grey and selected pink-red), the play control of a post row's recording block,
// its video mark, the block of a post whose origin is gone, the empty seat of a chorus invitation
// and the ranking marks of ranked lists (three medals and a plain mark).

#include "Canvas2x.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

const QColor kPlain(120, 120, 130);
const QColor kSelected(233, 84, 107);

void savePicture(const QString &dir, const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint) {
    Canvas2x::save(dir + "/" + name + "@2x.png", points, paint);
}

// One segment glyph in a 44 x 30 box.
void segmentGlyph(QPainter &p, int kind, const QColor &c, bool selected) {
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(c.red(), c.green(), c.blue(), 40));
        p.drawRoundedRect(QRectF(1, 1, 42, 28), 6, 6);
    }
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0:   // friends: two heads
        p.drawEllipse(QPointF(17, 11), 4, 4);
        p.drawArc(QRectF(10, 16, 14, 10), 0, 180 * 16);
        p.drawEllipse(QPointF(28, 12), 3.5, 3.5);
        p.drawArc(QRectF(22, 17, 12, 8), 0, 180 * 16);
        break;
    case 1:   // mentions: an at sign
        p.drawEllipse(QPointF(22, 15), 4, 4);
        p.drawArc(QRectF(13, 6, 18, 18), -60 * 16, 300 * 16);
        p.drawLine(QPointF(26, 15), QPointF(27, 18));
        break;
    case 2: {   // comments: a bubble with lines
        p.drawRoundedRect(QRectF(12, 6, 20, 14), 4, 4);
        QPainterPath tail;
        tail.moveTo(17, 20);
        tail.lineTo(15, 25);
        tail.lineTo(22, 20);
        p.drawPath(tail);
        p.drawLine(QPointF(16, 11), QPointF(28, 11));
        p.drawLine(QPointF(16, 15), QPointF(24, 15));
        break;
    }
    default:   // private messages: an envelope
        p.drawRect(QRectF(12, 8, 20, 14));
        p.drawLine(QPointF(12, 8), QPointF(22, 16));
        p.drawLine(QPointF(32, 8), QPointF(22, 16));
        break;
    }
}

}  // namespace

void drawFeedImages(const QString &imagesDir) {
    const char *segments[] = {"weibo_friends", "weibo_atme", "weibo_commentme", "weibo_privateMessage"};
    for (int i = 0; i < 4; ++i) {
        savePicture(imagesDir, segments[i], {44, 30}, [i](QPainter &p) { segmentGlyph(p, i, kPlain, false); });
        savePicture(imagesDir, QString::fromLatin1(segments[i]) + "_s", {44, 30},
                    [i](QPainter &p) { segmentGlyph(p, i, kSelected, true); });
    }
    savePicture(imagesDir, "weibo_play", {44, 44}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawEllipse(QRectF(2, 2, 40, 40));
        QPainterPath triangle;
        triangle.moveTo(17, 12);
        triangle.lineTo(32, 22);
        triangle.lineTo(17, 32);
        triangle.closeSubpath();
        p.fillPath(triangle, Qt::white);
    });
    savePicture(imagesDir, "weibo_video_flag", {24, 20}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 130));
        p.drawRoundedRect(QRectF(0, 2, 24, 16), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 6, 10, 8));
        QPainterPath lens;
        lens.moveTo(15, 10);
        lens.lineTo(21, 6);
        lens.lineTo(21, 14);
        lens.closeSubpath();
        p.fillPath(lens, Qt::white);
    });
    savePicture(imagesDir, "weibo_origin_deleted", {260, 50}, [](QPainter &p) {
        p.setPen(QPen(QColor(170, 170, 178), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(6, 13, 24, 24));
        p.drawLine(QPointF(11, 18), QPointF(25, 32));
        p.setFont(Canvas2x::font(14, false));
        p.setPen(QColor(130, 130, 138));
        p.drawText(QRectF(40, 0, 220, 50), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("抱歉，原始微博已经被删除"));
    });
    savePicture(imagesDir, "weibo_cell3_default_face", {28, 28}, [](QPainter &p) {
        QPen pen(QColor(170, 170, 178), 1.5, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(QColor(240, 240, 244));
        p.drawEllipse(QRectF(1, 1, 26, 26));
        p.setPen(QPen(QColor(150, 150, 160), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 8), QPointF(14, 20));
        p.drawLine(QPointF(8, 14), QPointF(20, 14));
    });
    const QColor medals[] = {QColor(236, 180, 40), QColor(170, 174, 184), QColor(196, 122, 70)};
    for (int i = 0; i < 3; ++i)
        savePicture(imagesDir, QStringLiteral("weibo_rank%1").arg(i + 1), {30, 30}, [i, c = medals[i]](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QRectF(2, 2, 26, 26));
            p.setPen(Qt::white);
            p.setFont(Canvas2x::font(15, true));
            p.drawText(QRectF(0, 0, 30, 30), Qt::AlignCenter, QString::number(i + 1));
        });
    savePicture(imagesDir, "weibo_rank", {30, 30}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(233, 84, 107));
        p.drawRoundedRect(QRectF(3, 6, 24, 18), 4, 4);
    });
}
