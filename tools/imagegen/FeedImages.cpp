// The message centre's and the post rows' own pictures: the four segment icons of the message
// centre (plain grey and selected pink-red), the play control of a post row's recording block,
// its video mark, the block of a post whose origin is gone, the empty seat of a chorus invitation
// the ranking marks of ranked lists (three medals and a plain mark), the rows' counter icons, the
// older detail page's bubble backgrounds and the featured post row's marks.

#include "Canvas2x.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <tuple>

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
    case 4: {   // writing: a pencil over a line
        QPainterPath pencil;
        pencil.moveTo(15, 21);
        pencil.lineTo(16, 17);
        pencil.lineTo(26, 7);
        pencil.lineTo(29, 10);
        pencil.lineTo(19, 20);
        pencil.closeSubpath();
        p.drawPath(pencil);
        p.drawLine(QPointF(13, 24), QPointF(31, 24));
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
    // The post list's hat buttons, plain and pressed: friends, mentions, write, messages.
    const struct {
        const char *plain, *pressed;
        int glyph;
    } hats[] = {{nullptr, "weibo_friends_pressed", 0},
                {"weibo_at_me", "weibo_at_me_pressed", 1},
                {"weibo_write", "weibo_write_pressed", 4},
                {"weibo_private_message", "weibo_private_message@2x_pressed", 3}};
    for (const auto &h : hats) {
        if (h.plain)
            savePicture(imagesDir, h.plain, {44, 30}, [&h](QPainter &p) { segmentGlyph(p, h.glyph, kPlain, false); });
        savePicture(imagesDir, h.pressed, {44, 30}, [&h](QPainter &p) { segmentGlyph(p, h.glyph, kSelected, true); });
    }
    // The tagged rows: the gender signs on the faces' corners, and the work kinds (solo, chorus,
    // invitation) as small rounded tags.
    for (const auto &[name, colour, male] : {std::tuple{"weibo_cell3_male", QColor(60, 150, 230), true},
                                             std::tuple{"weibo_cell3_female", QColor(233, 84, 140), false}})
        savePicture(imagesDir, name, {12, 12}, [c = colour, m = male](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(0, 0, 12, 12));
            p.setBrush(c);
            p.drawEllipse(QRectF(1, 1, 10, 10));
            p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(5.5, 6.5), 2, 2);
            if (m)
                p.drawLine(QPointF(7, 5), QPointF(9, 3));
            else
                p.drawLine(QPointF(5.5, 8.5), QPointF(5.5, 10));
        });
    for (const auto &[name, colour, word] : {std::tuple{"weibo_cell3_dc", QColor(60, 150, 230), "独唱"},
                                             std::tuple{"weibo_cell3_hc", QColor(150, 90, 200), "合唱"},
                                             std::tuple{"weibo_cell3_yq", QColor(233, 84, 107), "邀请"}})
        savePicture(imagesDir, name, {36, 16}, [c = colour, w = QString::fromUtf8(word)](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(0.5, 0.5, 35, 15), 4, 4);
            p.setFont(Canvas2x::font(10, true));
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 0, 36, 16), Qt::AlignCenter, w);
        });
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

    // The post rows' counter icons, 16 x 16 in the rows' grey: replies (a bubble), reposts (two
    // arrows in a loop), likes (a heart), listens (headphones) and chorus takes (two notes).
    const QColor counter(150, 150, 160);
    const auto icon = [&](const char *name, const std::function<void(QPainter &)> &glyph) {
        savePicture(imagesDir, name, {16, 16}, [&](QPainter &p) {
            p.setPen(QPen(counter, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            glyph(p);
        });
    };
    icon("weibo_count_reply", [](QPainter &p) {
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 2.5, 2.5);
        QPainterPath tail;
        tail.moveTo(4.5, 11.5);
        tail.lineTo(3.5, 14.5);
        tail.lineTo(8, 11.5);
        p.drawPath(tail);
    });
    icon("weibo_count_forward", [](QPainter &p) {
        p.drawArc(QRectF(2, 3, 12, 10), 20 * 16, 160 * 16);
        p.drawArc(QRectF(2, 3, 12, 10), 200 * 16, 160 * 16);
        p.drawPolyline(QPolygonF({QPointF(10.5, 2.5), QPointF(13.5, 5), QPointF(14.5, 1.5)}));
        p.drawPolyline(QPolygonF({QPointF(5.5, 13.5), QPointF(2.5, 11), QPointF(1.5, 14.5)}));
    });
    icon("weibo_count_like", [](QPainter &p) {
        QPainterPath heart;
        heart.moveTo(8, 14);
        heart.cubicTo(1, 9, 0.5, 4, 4.5, 2.8);
        heart.cubicTo(6.5, 2.3, 7.5, 3.5, 8, 4.8);
        heart.cubicTo(8.5, 3.5, 9.5, 2.3, 11.5, 2.8);
        heart.cubicTo(15.5, 4, 15, 9, 8, 14);
        p.drawPath(heart);
    });
    icon("weibo_count_listen", [&](QPainter &p) {
        p.drawArc(QRectF(2, 2, 12, 12), 0, 180 * 16);
        p.setBrush(counter);
        p.drawRoundedRect(QRectF(1.5, 8.5, 3, 5.5), 1, 1);
        p.drawRoundedRect(QRectF(11.5, 8.5, 3, 5.5), 1, 1);
    });
    icon("weibo_count_chorus", [&](QPainter &p) {
        p.drawPolyline(QPolygonF({QPointF(5.5, 12), QPointF(5.5, 3), QPointF(13.5, 1.5), QPointF(13.5, 10.5)}));
        p.setBrush(counter);
        p.drawEllipse(QPointF(3.8, 12.2), 2, 1.6);
        p.drawEllipse(QPointF(11.8, 10.7), 2, 1.6);
    });

    // The post rows' card (stretched from 7-point corners) and the bubble of a reposted origin
    // (stretched from 50 x 11: its tail points up at the reposting text, 40 points in).
    savePicture(imagesDir, "weibo_background", {16, 16}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawRoundedRect(QRectF(0.5, 1.5, 15, 14.5), 5, 5);
        p.setPen(QPen(QColor(226, 226, 232), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 14.5), 5, 5);
    });
    savePicture(imagesDir, "weibo_origin_background_bubble", {100, 24}, [](QPainter &p) {
        Canvas2x::bubble(p, QRectF(0.5, 6.5, 99, 17), 4, 40, 6, QColor(222, 222, 228), QColor(244, 244, 247));
    });
    // The comment list's ground: white fading to a faint grey.
    savePicture(imagesDir, "weibo_new_background", {320, 480}, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 480);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(244, 243, 247));
        p.fillRect(QRectF(0, 0, 320, 480), g);
    });
    // The small verified mark beside a commenter's name, and the reply mark under a comment.
    savePicture(imagesDir, "weibo_auth_small", {14, 14}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 160, 40));
        p.drawEllipse(QRectF(0.5, 0.5, 13, 13));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(4, 5), QPointF(7, 10));
        p.drawLine(QPointF(7, 10), QPointF(10, 5));
    });
    savePicture(imagesDir, "weibo_comment_sign", {14, 12}, [](QPainter &p) {
        p.setPen(QPen(QColor(150, 150, 160), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1, 1, 12, 7.5), 2, 2);
        p.drawLine(QPointF(4, 8.5), QPointF(3.5, 11));
        p.drawLine(QPointF(3.5, 11), QPointF(7, 8.5));
    });
    // The composer's line between the text and its tools (stretched sideways).
    savePicture(imagesDir, "line", {3, 1}, [](QPainter &p) { p.fillRect(QRectF(0, 0, 3, 1), QColor(220, 220, 226)); });

    // The free seat of a chorus invitation in a repost: a dashed pink ring around a microphone.
    savePicture(imagesDir, "weibo_cell_default_hechanguser_icon", {28, 28}, [](QPainter &p) {
        p.setPen(QPen(kSelected, 1.5, Qt::DashLine));
        p.setBrush(QColor(253, 236, 240));
        p.drawEllipse(QRectF(1, 1, 26, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(kSelected);
        p.drawRoundedRect(QRectF(11, 6, 6, 10), 3, 3);
        p.setPen(QPen(kSelected, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(8.5, 9, 11, 10), 180 * 16, 180 * 16);
        p.drawLine(QPointF(14, 19), QPointF(14, 22));
    });
    // The older detail page's backgrounds: the chorus guide's strip (stretched from 8 x 24) and
    // the post bubble over the pictures (stretched from 15 x 16).
    savePicture(imagesDir, "wbdetail_hcbg", {20, 50}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(233, 84, 107, 190));
        p.drawRoundedRect(QRectF(0.5, 0.5, 19, 49), 6, 6);
    });
    savePicture(imagesDir, "wbdetail_m_bg", {32, 34}, [](QPainter &p) {
        p.setPen(QPen(QColor(255, 255, 255, 120), 1));
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawRoundedRect(QRectF(0.5, 0.5, 31, 33), 10, 10);
    });
    // The featured post's row: its like mark and the arrow at its right end.
    savePicture(imagesDir, "mainpage_favorite", {16, 16}, [](QPainter &p) {
        QPainterPath heart;
        heart.moveTo(8, 14.5);
        heart.cubicTo(0.5, 9, 0.5, 3.5, 4.5, 2.5);
        heart.cubicTo(6.5, 2, 7.5, 3.3, 8, 4.6);
        heart.cubicTo(8.5, 3.3, 9.5, 2, 11.5, 2.5);
        heart.cubicTo(15.5, 3.5, 15.5, 9, 8, 14.5);
        p.fillPath(heart, kSelected);
    });
    savePicture(imagesDir, "findSong_more", {20, 30}, [](QPainter &p) {
        p.setPen(QPen(QColor(170, 170, 178), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(6, 6), QPointF(14, 15), QPointF(6, 24)}));
    });
}
