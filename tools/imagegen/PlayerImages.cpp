// The player page's and the work page's pictures: the play-bar and action-bar glyphs (previous,
// next, favourite in its two states and its flying heart, comment, share, sing), the album's
// glyph, the cover's big play and pause marks, the ring round the singers' faces, the follow and
// message buttons, the title bar's glyphs (more, list, the title's small arrow, the pull-down
// handle), the work page's arrow between the chorus faces, its listen mark and the signature
// bubble, and the picture a share sends when a work has no cover. Flat shapes of our own, drawn
// at scale 2 into images/player/.

#include "Canvas2x.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace {

QString g_playerDir;
const QColor kAccent(233, 84, 107);    // the app's pink-red
const QColor kStudio(193, 127, 191);   // the player's slider and ring colour
const QColor kLight(225, 225, 230);    // glyphs on the page's dark bars
const QColor kBarInk(50, 49, 49);      // glyphs on the light title bar, as its title

void savePlayer(const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint) {
    Canvas2x::save(g_playerDir + "/" + name + "@2x.png", points, paint);
}

QPen roundPen(const QColor &c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A heart filling the box (x, y, s, s).
QPainterPath heart(double x, double y, double s) {
    QPainterPath path;
    path.moveTo(x + s * 0.5, y + s * 0.88);
    path.cubicTo(x + s * 0.05, y + s * 0.58, x - s * 0.02, y + s * 0.22, x + s * 0.25, y + s * 0.14);
    path.cubicTo(x + s * 0.38, y + s * 0.10, x + s * 0.47, y + s * 0.18, x + s * 0.5, y + s * 0.28);
    path.cubicTo(x + s * 0.53, y + s * 0.18, x + s * 0.62, y + s * 0.10, x + s * 0.75, y + s * 0.14);
    path.cubicTo(x + s * 1.02, y + s * 0.22, x + s * 0.95, y + s * 0.58, x + s * 0.5, y + s * 0.88);
    path.closeSubpath();
    return path;
}

// Two triangles and a bar pointing left (previous) or right (next), in a 44-point button.
void skipGlyph(const QString &name, bool forward) {
    savePlayer(name, {44, 44}, [forward](QPainter &p) {
        if (!forward) {
            p.translate(44, 0);
            p.scale(-1, 1);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(kLight);
        for (int i = 0; i < 2; ++i) {
            QPainterPath tri;
            const double x = 11 + i * 10;
            tri.moveTo(x, 14);
            tri.lineTo(x + 11, 22);
            tri.lineTo(x, 30);
            tri.closeSubpath();
            p.drawPath(tri);
        }
        p.drawRoundedRect(QRectF(32, 14, 3, 16), 1, 1);
    });
}

// A big translucent disc with a white glyph, laid over the cover.
void screenMark(const QString &name, bool pause) {
    savePlayer(name, {60, 60}, [pause](QPainter &p) {
        p.setPen(QPen(QColor(255, 255, 255, 220), 2));
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawEllipse(QRectF(2, 2, 56, 56));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        if (pause) {
            p.drawRoundedRect(QRectF(21, 18, 6, 24), 2, 2);
            p.drawRoundedRect(QRectF(33, 18, 6, 24), 2, 2);
        } else {
            QPainterPath tri;
            tri.moveTo(24, 17);
            tri.lineTo(43, 30);
            tri.lineTo(24, 43);
            tri.closeSubpath();
            p.drawPath(tri);
        }
    });
}

// A rounded button with a glyph and a word (follow, message), normal or pressed.
void wordButton(const QString &name, const QString &word, bool plus, bool pressed) {
    savePlayer(name, {62, 28}, [&](QPainter &p) {
        const QColor fill = plus ? kAccent : QColor(90, 160, 230);
        p.setPen(Qt::NoPen);
        p.setBrush(pressed ? fill.darker(125) : fill);
        p.drawRoundedRect(QRectF(0.5, 0.5, 61, 27), 6, 6);
        p.setPen(roundPen(Qt::white, 1.8));
        if (plus) {
            p.drawLine(QPointF(11, 14), QPointF(19, 14));
            p.drawLine(QPointF(15, 10), QPointF(15, 18));
        } else {
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(9, 9, 12, 10), 2, 2);
            p.drawLine(QPointF(9.5, 10), QPointF(15, 14.5));
            p.drawLine(QPointF(15, 14.5), QPointF(20.5, 10));
        }
        p.setFont(Canvas2x::font(13, true));
        p.drawText(QRectF(22, 0, 38, 28), Qt::AlignCenter, word);
    });
}

}  // namespace

void drawPlayerImages(const QString &imagesDir) {
    g_playerDir = imagesDir + "/player";
    QDir().mkpath(g_playerDir);

    skipGlyph("player_prev", false);
    skipGlyph("player_next", true);
    screenMark("player_screen_play", false);
    screenMark("player_screen_pause", true);

    // The action bar's 30-point glyphs.
    savePlayer("player_disfav", {30, 30}, [](QPainter &p) {
        p.setPen(roundPen(kLight, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(heart(4, 4, 22));
    });
    savePlayer("player_fav", {30, 30}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawPath(heart(4, 4, 22));
    });
    // The heart that flies from the button to the favourite count.
    savePlayer("player_favanimation", {30, 30}, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(kAccent.lighter(115));
        p.drawPath(heart(2, 2, 26));
    });
    savePlayer("player_comment", {30, 30}, [](QPainter &p) {
        p.setPen(roundPen(kLight, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(5, 6, 20, 14), 4, 4);
        p.drawPath(bubble);
        p.drawLine(QPointF(10, 20), QPointF(9, 25));
        p.drawLine(QPointF(9, 25), QPointF(15, 20));
        for (int i = 0; i < 3; ++i)
            p.drawPoint(QPointF(10 + i * 5, 13));
    });
    // The album button's glyph beside its photo count, on the cover's dark pill.
    savePlayer("player_album", {16, 16}, [](QPainter &p) {
        p.setPen(roundPen(Qt::white, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1.5, 4, 13, 9.5), 2, 2);
        p.drawEllipse(QPointF(8, 8.75), 2.6, 2.6);
        p.drawLine(QPointF(5.5, 4), QPointF(6.5, 2.3));
        p.drawLine(QPointF(6.5, 2.3), QPointF(9.5, 2.3));
        p.drawLine(QPointF(9.5, 2.3), QPointF(10.5, 4));
    });
    savePlayer("player_share", {30, 30}, [](QPainter &p) {
        p.setPen(roundPen(kLight, 2));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(15, 5), QPointF(15, 18));
        p.drawLine(QPointF(10, 10), QPointF(15, 5));
        p.drawLine(QPointF(20, 10), QPointF(15, 5));
        QPainterPath tray;
        tray.moveTo(9, 14);
        tray.lineTo(6, 14);
        tray.lineTo(6, 25);
        tray.lineTo(24, 25);
        tray.lineTo(24, 14);
        tray.lineTo(21, 14);
        p.drawPath(tray);
    });
    savePlayer("player_sing", {30, 30}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(11.5, 4, 7, 13), 3.5, 3.5);
        p.setPen(roundPen(kLight, 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(8, 9, 14, 12), 180 * 16, 180 * 16);
        p.drawLine(QPointF(15, 21), QPointF(15, 25));
        p.drawLine(QPointF(11, 25), QPointF(19, 25));
    });

    // The ring round a singer's 50-point face (54 points, the face inset by 2).
    savePlayer("player_head_ring", {54, 54}, [](QPainter &p) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 1.5, 51, 51));
        p.setPen(QPen(kStudio, 1));
        p.drawEllipse(QRectF(0.5, 0.5, 53, 53));
    });

    for (int pressed = 0; pressed < 2; ++pressed) {
        const QString s = pressed ? QStringLiteral("_clicked") : QString();
        wordButton("player_focus" + s, QStringLiteral("关注"), true, pressed);
        wordButton("player_private" + s, QStringLiteral("私信"), false, pressed);
    }

    // The title bar (44 points high, white glyphs on the dark bar).
    savePlayer("player_more", {40, 44}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBarInk);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(12 + i * 8, 22), 2.2, 2.2);
    });
    savePlayer("player_list", {40, 44}, [](QPainter &p) {
        p.setPen(roundPen(kBarInk, 2));
        for (int i = 0; i < 3; ++i) {
            p.drawPoint(QPointF(11, 15 + i * 7));
            p.drawLine(QPointF(16, 15 + i * 7), QPointF(29, 15 + i * 7));
        }
    });
    savePlayer("player_title_arrow", {10, 10}, [](QPainter &p) {
        QPainterPath tri;
        tri.moveTo(1.5, 3);
        tri.lineTo(8.5, 3);
        tri.lineTo(5, 7.5);
        tri.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kBarInk);
        p.drawPath(tri);
    });
    // The handle's chevron, centred in the 320-point wide handle.
    savePlayer("player_pulldown", {40, 20}, [](QPainter &p) {
        p.setPen(roundPen(Qt::white, 2.5));
        p.drawLine(QPointF(10, 7), QPointF(20, 14));
        p.drawLine(QPointF(20, 14), QPointF(30, 7));
    });

    // The work page: the arrow from the inviter's face to the partner's, the listen mark, and the
    // signature bubble (stretched from its 68 x 8 corner, its tail pointing up at the face).
    savePlayer("userInfo_arrow", {16, 14}, [](QPainter &p) {
        p.setPen(roundPen(QColor(160, 160, 170), 2));
        p.drawLine(QPointF(2, 7), QPointF(13, 7));
        p.drawLine(QPointF(9, 3), QPointF(13, 7));
        p.drawLine(QPointF(9, 11), QPointF(13, 7));
    });
    savePlayer("userInfo_listen", {14, 14}, [](QPainter &p) {
        p.setPen(roundPen(QColor(120, 120, 120), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2, 2, 10, 10), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 120, 120));
        p.drawRoundedRect(QRectF(1.5, 7, 3, 5), 1, 1);
        p.drawRoundedRect(QRectF(9.5, 7, 3, 5), 1, 1);
    });
    savePlayer("userInfo_message", {80, 20}, [](QPainter &p) {
        Canvas2x::bubble(p, QRectF(0.5, 6.5, 79, 13), 5, 27, 5, QColor(220, 223, 230), QColor(242, 244, 247));
    });

    // What a share sends for a work without a cover: the app's colours and a note.
    savePlayer("defaultImage", {100, 100}, [](QPainter &p) {
        QLinearGradient g(0, 0, 100, 100);
        g.setColorAt(0, QColor(60, 40, 90));
        g.setColorAt(1, kAccent);
        p.fillRect(QRectF(0, 0, 100, 100), g);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(38, 66), 10, 8);
        p.drawEllipse(QPointF(66, 60), 10, 8);
        p.drawRect(QRectF(45, 28, 3.5, 38));
        p.drawRect(QRectF(73, 22, 3.5, 38));
        QPainterPath beam;
        beam.moveTo(45, 28);
        beam.lineTo(76.5, 22);
        beam.lineTo(76.5, 30);
        beam.lineTo(45, 36);
        beam.closeSubpath();
        p.drawPath(beam);
    });
}
