// The user zones' and the album viewer's pictures: the zone's default background, the signature
// plate, the follow / edit / black-list buttons, the bar buttons, the tile icons and the viewer's
// arrows.

#include "Canvas2x.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// The base for the follow button; its pressed picture is derived from this with darker(130), so
// changing it here moves both.
const QColor kPink(236, 88, 120);
const QColor kInk(70, 70, 80);

// The painter callbacks work in points and the file has twice as many pixels each way, so {320,
// 319} gives 640 x 638. Without a ground the canvas starts transparent.
void saveAt2x(const QString &dir, const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint,
              const QColor &ground = Qt::transparent, const char *format = "PNG") {
    // The QByteArray makes this compare the letters of the format and not two pointers. Only JPG
    // gets the fixed quality 85; -1 is Qt's value for a format's default.
    Canvas2x::save(dir + "/" + name, points, paint, ground, format, format == QByteArray("JPG") ? 85 : -1);
}

// A rounded pill button with a title.
void pill(QPainter &p, QSizeF s, const QColor &fill, const QColor &text, const QString &title, bool outline = false) {
    // One point is kept free on each side, so the outline, half of whose 1.2 width lies outside
    // the path, isn't cut at the edge. A 64 x 26 button gives a 62 x 24 body with ends of radius
    // 12.
    QRectF r(1, 1, s.width() - 2, s.height() - 2);
    p.setPen(outline ? QPen(text, 1.2) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // Text is drawn with the pen, so it must be set again here: after the NoPen of an unoutlined
    // pill the title would not show.
    p.setPen(text);
    p.setFont(Canvas2x::font(12, true));
    p.drawText(r, Qt::AlignCenter, title);
}

// A tile: a soft square with a glyph in the middle.
void tile(QPainter &p, QSizeF s, const QColor &colour, const std::function<void(QPainter &, QPointF, double)> &glyph) {
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, s.width() - 4, s.height() - 4), 8, 8);
    // The glyph inherits this white pen and the empty brush, so the glyph painters set neither and
    // come out as line drawings. Both must be set after the square, which needs the opposite: a
    // fill and no pen.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The glyph gets the centre and a quarter of the shorter side as its unit: an 80 x 70 tile
    // gives (40, 35) and 17.5. The glyphs below reach at most 1.3 units from the centre, about 23
    // points, so they stay inside the square.
    glyph(p, QPointF(s.width() / 2, s.height() / 2), std::min(s.width(), s.height()) / 4);
}

// The head spans 0.9r above the centre down to the centre itself. The shoulders are the upper half
// of an ellipse, from 0.1r to r below it; Qt counts arc angles in sixteenths of a degree, hence
// 180 * 16. Pen and brush are the caller's.
void person(QPainter &p, QPointF c, double r) {
    p.drawEllipse(QPointF(c.x(), c.y() - r * 0.45), r * 0.45, r * 0.45);
    p.drawArc(QRectF(c.x() - r, c.y() + r * 0.1, 2 * r, 1.8 * r), 0, 180 * 16);
}

}  // namespace

// The caller must have made dir, as main.cpp does with mkpath; the only folder made here is the
// photo browser's. The painters that capture by reference use this function's locals, so they must
// run before it returns.
void drawZoneImages(const QString &dir) {
    // The zone's default background: an evening sky over a stage glow.
    saveAt2x(dir, "userzone_headimagebackgroundUp@2x.jpg", {320, 319}, [](QPainter &p) {
        QLinearGradient sky(0, 0, 0, 319);
        sky.setColorAt(0, QColor(46, 38, 92));
        sky.setColorAt(0.6, QColor(150, 70, 130));
        sky.setColorAt(1, QColor(240, 150, 120));
        p.fillRect(QRectF(0, 0, 320, 319), sky);
        // Both stops share one colour and differ only in alpha, so the glow fades without changing
        // hue. Past the radius of 120 the last stop, fully clear, goes on, so filling the whole
        // picture leaves the rest of the sky as it was.
        QRadialGradient glow(QPointF(230, 110), 120);
        glow.setColorAt(0, QColor(255, 230, 200, 150));
        glow.setColorAt(1, QColor(255, 230, 200, 0));
        p.fillRect(QRectF(0, 0, 320, 319), glow);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 160));
        // The stars are scattered by remainders instead of random numbers, so each run draws the
        // same sky. For i = 4 the place is (388 % 320, 212 % 160) = (68, 52). The y stays under
        // 160, the upper half, and the radii cycle through 0.8, 1.2 and 1.6.
        for (int i = 0; i < 40; ++i)
            p.drawEllipse(QPointF((i * 97) % 320, (i * 53) % 160), 0.8 + (i % 3) * 0.4, 0.8 + (i % 3) * 0.4);
    }, QColor(46, 38, 92), "JPG");
    saveAt2x(dir, "userzone_signature_background@2x.png", {12, 12}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawRoundedRect(QRectF(0, 0, 12, 12), 3, 3);
    });
    const QSizeF button(64, 26);
    saveAt2x(dir, "userzong_focus@2x.png", button, [&](QPainter &p) { pill(p, button, kPink, Qt::white, "+ 关注"); });
    // darker(130) divides the colour's brightness by 1.3, here from 236 to about 181.
    saveAt2x(dir, "userzong_focus_clicked@2x.png", button, [&](QPainter &p) { pill(p, button, kPink.darker(130), Qt::white, "+ 关注"); });
    saveAt2x(dir, "userzong_focused@2x.png", button, [&](QPainter &p) { pill(p, button, QColor(255, 255, 255, 60), Qt::white, "已关注", true); });
    saveAt2x(dir, "userzong_cancelBlackList@2x.png", button, [&](QPainter &p) { pill(p, button, QColor(60, 60, 60), Qt::white, "解除黑名单"); });
    saveAt2x(dir, "userzong_edit@2x.png", button, [&](QPainter &p) { pill(p, button, QColor(255, 255, 255, 60), Qt::white, "编辑资料", true); });
    // The translucent pill shows a press by a denser white, alpha 120 against 60, where the pink
    // one is darkened.
    saveAt2x(dir, "userzong_edit_clicked@2x.png", button, [&](QPainter &p) { pill(p, button, QColor(255, 255, 255, 120), Qt::white, "编辑资料", true); });

    const QSizeF barButton(44, 30);
    saveAt2x(dir, "userzone_more@2x.png", barButton, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(22 + i * 8, 15), 2.5, 2.5);
    });
    saveAt2x(dir, "userzone_my_level@2x.png", barButton, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 170, 40));
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners stand 36 degrees apart and alternate between the outer and the inner
            // radius. The start at -90 degrees puts the first one on top, as y grows downwards: i
            // = 0 gives (22, 5).
            const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 4.5 : 10;
            const QPointF pt(22 + r * std::cos(a), 15 + r * std::sin(a));
            // The first corner has to be a moveTo, since a lineTo on an empty path would begin at
            // (0, 0).
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
    });
    const QSizeF round(30, 30);
    saveAt2x(dir, "userzone_photo@2x.png", round, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawEllipse(QRectF(1, 1, 28, 28));
        p.setPen(QPen(Qt::white, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(8, 10, 14, 11), 2, 2);
        p.drawEllipse(QPointF(15, 15.5), 3, 3);
    });
    saveAt2x(dir, "userzone_private_message@2x.png", round, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawEllipse(QRectF(1, 1, 28, 28));
        p.setPen(QPen(Qt::white, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8, 10, 14, 10));
        // The flap starts and ends in the box's upper corners and dips to its middle, x = 15.
        p.drawPolyline(QPolygonF({QPointF(8, 10), QPointF(15, 16), QPointF(22, 10)}));
    });

    const QSizeF tileSize(80, 70);
    // person already has the signature of a glyph, so it is passed as it is; the other tiles wrap
    // their drawing in a lambda.
    saveAt2x(dir, "userzone_fans@2x.png", tileSize, [&](QPainter &p) { tile(p, tileSize, QColor(240, 110, 130), person); });
    saveAt2x(dir, "userzone_follow@2x.png", tileSize, [&](QPainter &p) {
        tile(p, tileSize, QColor(90, 160, 230), [](QPainter &q, QPointF c, double r) {
            // The figure is shrunk and moved left to make room for the plus sign: its shoulders
            // cover -1.3r to 0.5r, and the plus takes 0.5r to 1.3r, so the pair is centred as a
            // whole.
            person(q, c - QPointF(r * 0.4, 0), r * 0.9);
            q.drawLine(c + QPointF(r * 0.9, -r * 0.3), c + QPointF(r * 0.9, r * 0.5));
            q.drawLine(c + QPointF(r * 0.5, r * 0.1), c + QPointF(r * 1.3, r * 0.1));
        });
    });
    saveAt2x(dir, "userzone_photoes@2x.png", tileSize, [&](QPainter &p) {
        tile(p, tileSize, QColor(100, 190, 140), [](QPainter &q, QPointF c, double r) {
            q.drawRoundedRect(QRectF(c.x() - r * 1.2, c.y() - r * 0.8, r * 2.4, r * 1.7), 3, 3);
            q.drawPolyline(QPolygonF({c + QPointF(-r, r * 0.7), c + QPointF(-r * 0.2, -r * 0.1), c + QPointF(r * 0.3, r * 0.4),
                                      c + QPointF(r * 0.7, 0), c + QPointF(r * 1.1, r * 0.5)}));
        });
    });
    saveAt2x(dir, "userzone_hechang@2x.png", tileSize, [&](QPainter &p) {
        tile(p, tileSize, QColor(170, 120, 220), [](QPainter &q, QPointF c, double r) {
            // Each note head's right edge is where its stem stands: -0.7r + 0.35r = -0.35r and
            // 0.6r + 0.35r = 0.95r. Moving a head means moving the stem's two points in the
            // polyline too.
            q.drawEllipse(c + QPointF(-r * 0.7, r * 0.6), r * 0.35, r * 0.3);
            q.drawEllipse(c + QPointF(r * 0.6, r * 0.4), r * 0.35, r * 0.3);
            q.drawPolyline(QPolygonF({c + QPointF(-r * 0.35, r * 0.6), c + QPointF(-r * 0.35, -r * 0.8), c + QPointF(r * 0.95, -r),
                                      c + QPointF(r * 0.95, r * 0.4)}));
        });
    });
    saveAt2x(dir, "userzone_favourite@2x.png", tileSize, [&](QPainter &p) {
        tile(p, tileSize, QColor(245, 180, 60), [](QPainter &q, QPointF c, double r) {
            QPainterPath star;
            for (int i = 0; i < 10; ++i) {
                // The same star as on the level button, but sized by the tile's unit: radii of
                // 19.25 and 8.75 for r = 17.5. It stays hollow because tile() has cleared the
                // brush.
                const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.5 : r * 1.1;
                const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
                i ? star.lineTo(pt) : star.moveTo(pt);
            }
            star.closeSubpath();
            q.drawPath(star);
        });
    });
    saveAt2x(dir, "userzone_product@2x.png", tileSize, [&](QPainter &p) {
        tile(p, tileSize, QColor(230, 90, 90), [](QPainter &q, QPointF c, double r) {
            q.drawRect(QRectF(c.x() - r, c.y() - r * 0.3, 2 * r, r * 1.2));
            q.drawLine(c + QPointF(0, -r * 0.3), c + QPointF(0, r * 0.9));
            q.drawLine(c + QPointF(-r * 1.1, -r * 0.3), c + QPointF(r * 1.1, -r * 0.3));
            q.drawArc(QRectF(c.x() - r * 0.8, c.y() - r, r * 0.8, r * 0.7), 0, 180 * 16);
            q.drawArc(QRectF(c.x(), c.y() - r, r * 0.8, r * 0.7), 0, 180 * 16);
        });
    });
    saveAt2x(dir, "userzone_show_room@2x.png", tileSize, [&](QPainter &p) {
        tile(p, tileSize, QColor(60, 180, 200), [](QPainter &q, QPointF c, double r) {
            // The body ends at 0.5r and the lens starts at 0.6r. That gap of 1.75 points is less
            // than the pen's width of 3, so the two outlines touch.
            q.drawRoundedRect(QRectF(c.x() - r * 1.2, c.y() - r * 0.8, r * 1.7, r * 1.6), 3, 3);
            q.drawPolygon(QPolygonF({c + QPointF(r * 0.6, -r * 0.2), c + QPointF(r * 1.3, -r * 0.7), c + QPointF(r * 1.3, r * 0.7),
                                     c + QPointF(r * 0.6, r * 0.2)}));
        });
    });
    saveAt2x(dir, "userzone_blacklist@2x.png", tileSize, [&](QPainter &p) {
        tile(p, tileSize, QColor(90, 90, 100), [](QPainter &q, QPointF c, double r) {
            // The slash ends 0.7r out on both axes, which is 0.99r from the centre, so it meets
            // the ring without sticking out.
            q.drawEllipse(c, r, r);
            q.drawLine(c + QPointF(-r * 0.7, r * 0.7), c + QPointF(r * 0.7, -r * 0.7));
        });
    });

    // The zone's first-run guide over the whole window (the taller screen has its own): a shade
    // with a pointer at the head image and one at the tile strip, and a line saying what they do.
    for (int tall = 0; tall < 2; ++tall) {
        const double h = tall ? 568 : 480;
        saveAt2x(dir, tall ? "userzone_guide_iphone5@2x.png" : "userzone_guide@2x.png", {320, h}, [h](QPainter &p) {
            // Placed where the zone draws them under the bars: the head at (48, 322), the strip
            // from 388 down.
            p.fillRect(QRectF(0, 0, 320, h), QColor(0, 0, 0, 170));
            p.setPen(QPen(Qt::white, 2, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(48, 322), 40, 40);
            // The frame ends at 488 where the screen allows it and 4 points above the bottom edge
            // otherwise: 476 for a height of 480, 488 for 568. The literal is 488.0 because
            // std::min wants both arguments of one type.
            const double stripBottom = std::min(h - 4, 488.0);
            p.drawRoundedRect(QRectF(6, 386, 308, stripBottom - 386), 8, 8);
            p.setPen(Qt::white);
            p.setFont(Canvas2x::font(15, true));
            p.drawText(QRectF(20, 240, 280, 24), Qt::AlignCenter, QString::fromUtf8("点头像换一张新照片"));
            // Aligned right to keep clear of the head's circle, which covers x from 8 to 88 and y
            // from 282 to 362, on the same rows as this line.
            p.drawText(QRectF(20, 340, 280, 24), Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8("左右滑动查看更多"));
            p.setPen(QColor(220, 220, 230));
            p.setFont(Canvas2x::font(12, false));
            p.drawText(QRectF(0, 150, 320, 20), Qt::AlignCenter, QString::fromUtf8("点击任意处关闭"));
        });
    }

    const QSizeF gender(16, 16);
    saveAt2x(dir, "weibo_male_small@2x.png", gender, [](QPainter &p) {
        // Neither of these two signs sets a brush, so their rings are hollow only as long as the
        // painter arrives with Qt's default empty one.
        p.setPen(QPen(QColor(80, 160, 240), 1.8));
        p.drawEllipse(QPointF(6.5, 9.5), 4, 4);
        p.drawLine(QPointF(9.5, 6.5), QPointF(14, 2));
        p.drawLine(QPointF(10, 2), QPointF(14, 2));
        p.drawLine(QPointF(14, 2), QPointF(14, 6));
    });
    saveAt2x(dir, "weibo_female_small@2x.png", gender, [](QPainter &p) {
        p.setPen(QPen(QColor(240, 100, 150), 1.8));
        p.drawEllipse(QPointF(8, 6), 4, 4);
        p.drawLine(QPointF(8, 10), QPointF(8, 15));
        p.drawLine(QPointF(5.5, 12.5), QPointF(10.5, 12.5));
    });

    const QSizeF arrow(30, 30);
    saveAt2x(dir, "UIBarButtonItemArrowLeft@2x.png", arrow, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The right arrow is this one mirrored in the 30-point box, each x becoming 30 - x: 19
        // turns into 11 and 11 into 19.
        p.drawPolyline(QPolygonF({QPointF(19, 7), QPointF(11, 15), QPointF(19, 23)}));
    });
    saveAt2x(dir, "UIBarButtonItemArrowRight@2x.png", arrow, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(11, 7), QPointF(19, 15), QPointF(11, 23)}));
    });

    // The zooming browser's own bundle: the same arrows and the progress box's check mark.
    const QString browserDir = dir + "/QNPhotoBrowser.bundle/images";
    // Must come before the saves into this folder, as writing a picture doesn't create missing
    // folders. mkpath makes the parents too and accepts a folder that exists, so the tool can be
    // run again.
    QDir().mkpath(browserDir);
    // These two arrows repeat the coordinates and pens of the pair above, so a change to one pair
    // has to be made in the other to keep them alike.
    saveAt2x(browserDir, "UIBarButtonItemArrowLeft@2x.png", arrow, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(19, 7), QPointF(11, 15), QPointF(19, 23)}));
    });
    saveAt2x(browserDir, "UIBarButtonItemArrowRight@2x.png", arrow, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(11, 7), QPointF(19, 15), QPointF(11, 23)}));
    });
    // The arranging grid's close badge and its screens' way back.
    saveAt2x(dir, "close@2x.png", {30, 30}, [](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(40, 40, 40));
        p.setPen(QPen(Qt::white, 2));
        p.drawEllipse(QRectF(3, 3, 24, 24));
        p.drawLine(QPointF(10, 10), QPointF(20, 20));
        p.drawLine(QPointF(20, 10), QPointF(10, 20));
    });
    saveAt2x(dir, "launcher@2x.png", {30, 30}, [](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(90, 90, 90));
        p.setPen(Qt::NoPen);
        // Nine squares of 5 points at a step of 7 leave gaps of 2; the grid runs from 5 to 5 + 2 *
        // 7 + 5 = 24 both ways.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRoundedRect(QRectF(5 + c * 7, 5 + r * 7, 5, 5), 1, 1);
    });
    saveAt2x(browserDir, "Checkmark@2x.png", {37, 37}, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(7, 19), QPointF(15, 27), QPointF(30, 10)}));
    });
    // The big head card's gender signs beside the name.
    for (const bool male : {true, false})
        saveAt2x(dir, male ? "userzone_male@2x.png" : "userzone_female@2x.png", {16, 16}, [male](QPainter &p) {
            const QColor colour = male ? QColor(60, 150, 230) : QColor(233, 84, 140);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            // The disc fills the picture but for half a point on each side. The sign is drawn in
            // white on top of it, so the disc has to come first.
            p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
            p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(7, 8.5), 3, 3);
            if (male) {
                // The shaft starts 2.2 points right of and above the ring's centre, about 3.1
                // away, so it leaves from the rim of the ring of radius 3. The two short lines
                // form the arrowhead at its far end.
                p.drawLine(QPointF(9.2, 6.3), QPointF(12, 3.5));
                p.drawLine(QPointF(9.5, 3.5), QPointF(12, 3.5));
                p.drawLine(QPointF(12, 3.5), QPointF(12, 6));
            } else {
                // The stem starts at the ring's lowest point, 8.5 + 3 = 11.5, and the bar crosses
                // it halfway down at 13.
                p.drawLine(QPointF(7, 11.5), QPointF(7, 14.5));
                p.drawLine(QPointF(5.5, 13), QPointF(8.5, 13));
            }
        });
}
