// The local server's live-room pictures: each room of the rooms file gets a cover of its own (a
// stage in the room's colours with the room's motif), and the home tab's banner shows a lit
// stage with its title. Flat shapes of our own, drawn with the server's other pictures.

#include "RoomPictures.h"

#include "Canvas2x.h"
#include "ServerPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace {

// Used both to paint and to save the covers. stage, stars and audience scale with the size they
// are given, but the motifs below use fixed coordinates for 320 by 200, so a new size means moving
// them too.
constexpr QSizeF kCover(320, 200);

// A sky from `top` to `bottom` with soft beams of light falling from the top corners.
void stage(QPainter &p, QSizeF size, const QColor &top, const QColor &bottom, const QColor &beam) {
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    p.fillRect(QRectF(QPointF(0, 0), size), sky);
    p.setPen(Qt::NoPen);
    // The beams cross: on a 320-point cover the left one falls from x 32 to 144..224 and the right
    // one from 288 to 112..192. Both are translucent, so the part they share is brighter.
    for (int side = 0; side < 2; ++side) {
        const double x = side ? size.width() * 0.9 : size.width() * 0.1;
        QPainterPath ray;
        ray.moveTo(x, 0);
        ray.lineTo(size.width() * (side ? 0.35 : 0.45), size.height());
        ray.lineTo(size.width() * (side ? 0.6 : 0.7), size.height());
        ray.closeSubpath();
        QColor c = beam;
        // Replaces the alpha of the caller's beam colour; only its hue and brightness count. The
        // rim below does the same with 140.
        c.setAlpha(60);
        p.setBrush(c);
        p.drawPath(ray);
    }
    // The stage's floor.
    QColor floor = bottom.darker(160);
    p.setBrush(floor);
    // The floor starts at 82% of the height, y 164 on a cover; closedRoom's curtain ends at that
    // number. The pen is still off when stage returns, and several painters fill shapes straight
    // away on that account.
    p.drawRect(QRectF(0, size.height() * 0.82, size.width(), size.height() * 0.18));
    QColor rim = beam;
    rim.setAlpha(140);
    p.setBrush(rim);
    p.drawRect(QRectF(0, size.height() * 0.82, size.width(), 2));
}

// A microphone on a stand, its head centred at `c`.
void microphone(QPainter &p, QPointF c, double s, const QColor &colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // All parts are multiples of `s`. The whole reaches from 0.5 s above `c` to 2.19 s below it,
    // so a size of 26 at y 80 spans about 67 to 137.
    p.drawRoundedRect(QRectF(c.x() - s * 0.35, c.y() - s * 0.5, s * 0.7, s), s * 0.35, s * 0.35);
    p.drawRect(QRectF(c.x() - s * 0.06, c.y() + s * 0.5, s * 0.12, s * 1.6));
    // The foot starts at 2.05 s while the stand ends at 2.1 s; the small overlap leaves no seam.
    p.drawRoundedRect(QRectF(c.x() - s * 0.5, c.y() + s * 2.05, s, s * 0.14), s * 0.07, s * 0.07);
    // Translucent black darkens whatever colour the head has, so the grille needs no colour of its
    // own.
    p.setBrush(QColor(0, 0, 0, 50));
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(c.x() - s * 0.35, c.y() - s * 0.25 + i * s * 0.2, s * 0.7, s * 0.05));
}

// `o` is the top left corner, not the centre as for microphone. The note takes 0.71 s across and
// 1.05 s down, with the head at the lower left and the stem running into it.
void note(QPainter &p, QPointF o, double s, const QColor &colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(o.x(), o.y() + s * 0.75, s * 0.42, s * 0.3));
    p.drawRect(QRectF(o.x() + s * 0.36, o.y(), s * 0.07, s * 0.9));
    p.drawRect(QRectF(o.x() + s * 0.36, o.y(), s * 0.35, s * 0.1));
}

// Places 24 stars by arithmetic instead of chance, so a seed gives the same sky on each run. The
// remainders keep them within the width and the top 55% of the height. On a cover with seed 3,
// star 5 lands at x 458 mod 320 = 138, y 236 mod 110 = 16, with radius 1.4. Seeds must not be
// negative, as fmod keeps the sign.
void stars(QPainter &p, QSizeF size, int seed) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 24; ++i) {
        const double x = std::fmod(i * 73.0 + seed * 31.0, size.width());
        const double y = std::fmod(i * 37.0 + seed * 17.0, size.height() * 0.55);
        const double r = 0.6 + (i % 3) * 0.4;
        p.drawEllipse(QPointF(x, y), r, r);
    }
}

// Heads and shoulders of an audience along the bottom edge.
void audience(QPainter &p, QSizeF size, int count, const QColor &colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // `count` must be above zero. Each figure stands in the middle of its share: nine on a cover
    // are about 35.6 apart, the first at 17.8.
    const double step = size.width() / count;
    for (int i = 0; i < count; ++i) {
        const double x = step * (i + 0.5), lift = (i % 2) * 6;
        p.drawEllipse(QPointF(x, size.height() - 34 - lift), 9, 9);
        // A chord from 0 to 180 degrees is the upper half of the ellipse, so the shoulders are 20
        // points high with a flat lower edge. Every second figure is 6 points higher, which breaks
        // up the row.
        p.drawChord(QRectF(x - 16, size.height() - 26 - lift, 32, 40), 0, 180 * 16);
    }
}

void eveningWind(QPainter &p) {   // 晚风: a setting sun over hills
    stage(p, kCover, QColor(255, 150, 90), QColor(120, 60, 140), QColor(255, 230, 170));
    p.setBrush(QColor(255, 210, 120));
    p.drawEllipse(QPointF(230, 120), 38, 38);
    // The hills come after the sun, whose disc reaches down to y 158, so they hide its lower part.
    p.setBrush(QColor(90, 40, 110));
    QPainterPath hills;
    hills.moveTo(0, 165);
    hills.cubicTo(80, 120, 140, 150, 200, 140);
    hills.cubicTo(250, 132, 290, 150, 320, 145);
    hills.lineTo(320, 200);
    hills.lineTo(0, 200);
    p.drawPath(hills);
    microphone(p, QPointF(90, 80), 26, QColor(250, 240, 235));
    note(p, QPointF(150, 40), 26, QColor(255, 255, 255, 200));
}

void lockedRoom(QPainter &p) {   // 密室: a padlock under a spotlight
    stage(p, kCover, QColor(20, 30, 70), QColor(40, 60, 120), QColor(160, 200, 255));
    QRadialGradient spot(QPointF(160, 110), 90);
    spot.setColorAt(0, QColor(190, 220, 255, 110));
    spot.setColorAt(1, QColor(190, 220, 255, 0));
    p.setBrush(spot);
    // As wide as the gradient, which is fully transparent at 90 points, so the spot has no visible
    // edge.
    p.drawEllipse(QPointF(160, 110), 90, 90);
    p.setPen(QPen(QColor(230, 200, 110), 9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(130, 58, 60, 60), 0, 180 * 16);
    // The arc is the upper half of its box and ends at y 88. These legs carry it down to 100, and
    // the body, drawn later from y 96, covers their ends.
    p.drawLine(QPointF(130, 88), QPointF(130, 100));
    p.drawLine(QPointF(190, 88), QPointF(190, 100));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 200, 90));
    p.drawRoundedRect(QRectF(116, 96, 88, 66), 10, 10);
    note(p, QPointF(148, 108), 30, QColor(90, 60, 20));
}

void fullHouse(QPainter &p) {   // 满员: a crowd before the stage
    stage(p, kCover, QColor(255, 120, 130), QColor(255, 190, 110), QColor(255, 255, 200));
    microphone(p, QPointF(160, 52), 22, QColor(255, 255, 255));
    audience(p, kCover, 9, QColor(120, 40, 60));
    note(p, QPointF(40, 30), 24, QColor(255, 255, 255, 190));
    note(p, QPointF(250, 44), 20, QColor(255, 255, 255, 160));
}

void closedRoom(QPainter &p) {   // 打烊: the curtain is down
    stage(p, kCover, QColor(90, 30, 40), QColor(150, 50, 60), QColor(255, 200, 200));
    p.setBrush(QColor(170, 30, 50));
    // Eight panels 40 points apart and 36 wide; the lit stage shows through the 4-point gaps.
    for (int i = 0; i < 8; ++i)
        p.drawRect(QRectF(i * 40 + 2, 0, 36, 164));
    p.setBrush(QColor(0, 0, 0, 40));
    // Shades the last 8 points of each panel as a fold: the first panel spans 2 to 38, its fold 30
    // to 38.
    for (int i = 0; i < 8; ++i)
        p.drawRect(QRectF(i * 40 + 30, 0, 8, 164));
}

void contest(QPainter &p) {   // 擂台赛: two microphones and a trophy
    stage(p, kCover, QColor(200, 30, 50), QColor(90, 10, 30), QColor(255, 220, 120));
    microphone(p, QPointF(80, 70), 24, QColor(245, 245, 250));
    microphone(p, QPointF(240, 70), 24, QColor(245, 245, 250));
    p.setBrush(QColor(250, 200, 60));
    QPainterPath cup;
    cup.moveTo(130, 60);
    cup.lineTo(190, 60);
    cup.cubicTo(190, 110, 170, 120, 160, 120);
    cup.cubicTo(150, 120, 130, 110, 130, 60);
    p.drawPath(cup);
    p.drawRect(QRectF(155, 118, 10, 18));
    p.drawRoundedRect(QRectF(138, 134, 44, 10), 3, 3);
    p.setPen(QPen(QColor(250, 200, 60), 5));
    p.setBrush(Qt::NoBrush);
    // From 90 degrees over 180 gives the left half of an ellipse, from -90 the right half. The
    // boxes mirror each other about the cup's middle, x 160.
    p.drawArc(QRectF(116, 66, 24, 28), 90 * 16, 180 * 16);
    p.drawArc(QRectF(180, 66, 24, 28), -90 * 16, 180 * 16);
}

void nightSongs(QPainter &p) {   // 夜听: the moon, stars and headphones
    stage(p, kCover, QColor(15, 20, 60), QColor(60, 50, 130), QColor(200, 190, 255));
    stars(p, kCover, 3);
    p.setBrush(QColor(255, 245, 200));
    p.drawEllipse(QPointF(250, 52), 26, 26);
    // Cuts the moon to a crescent by covering part of it with the sky's top colour; keep it equal
    // to the first colour passed to stage.
    p.setBrush(QColor(15, 20, 60));
    p.drawEllipse(QPointF(262, 44), 24, 24);
    p.setPen(QPen(QColor(240, 240, 255), 8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // From 20 to 160 degrees, so both ends of the band stop at the same height above the ear
    // pieces.
    p.drawArc(QRectF(110, 60, 100, 100), 20 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 255));
    p.drawRoundedRect(QRectF(104, 100, 26, 44), 10, 10);
    p.drawRoundedRect(QRectF(190, 100, 26, 44), 10, 10);
}

void familyRoom(QPainter &p) {   // 家族: piano keys and hearts
    stage(p, kCover, QColor(80, 190, 150), QColor(30, 110, 100), QColor(220, 255, 230));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(40, 110, 240, 50));
    p.setBrush(QColor(30, 30, 40));
    // `i` counts white keys from a C. No black key follows E or B, so 2, 6 and 9 are skipped. The
    // 12-point key starts 14 into its white key and so straddles the boundary at 21.8, which is
    // 240 / 11.
    for (int i = 0; i < 11; ++i)
        if (i % 7 != 2 && i % 7 != 6)
            p.drawRect(QRectF(40 + i * 21.8 + 14, 110, 12, 30));
    p.setPen(QPen(QColor(30, 110, 100), 1));
    // The dividing lines start at y 140, where the black keys end.
    for (int i = 1; i < 11; ++i)
        p.drawLine(QPointF(40 + i * 21.8, 140), QPointF(40 + i * 21.8, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 120, 150));
    for (const QPointF &c : {QPointF(90, 60), QPointF(160, 40), QPointF(230, 62)}) {
        QPainterPath heart;
        heart.moveTo(c.x(), c.y() + 12);
        heart.cubicTo(c.x() - 22, c.y() - 4, c.x() - 8, c.y() - 18, c.x(), c.y() - 6);
        heart.cubicTo(c.x() + 8, c.y() - 18, c.x() + 22, c.y() - 4, c.x(), c.y() + 12);
        p.drawPath(heart);
    }
}

}  // namespace

// Each row pairs a room's id, which becomes the file name as in "1001.jpg", with the function that
// paints its cover. A further room needs a row and a painter.
void drawRoomPictures(const QString &staticDir) {
    const QString d = staticDir + QStringLiteral("/rooms/");
    const struct {
        const char *rid;
        void (*paint)(QPainter &);
    } covers[] = {{"1001", eveningWind}, {"1002", lockedRoom}, {"1003", fullHouse}, {"1004", closedRoom},
                  {"1005", contest},     {"2001", nightSongs}, {"1006", familyRoom}};
    for (const auto &c : covers)
        saveServerPicture(d + QString::fromLatin1(c.rid) + QStringLiteral(".jpg"), kCover, c.paint);
    // The home tab's banner, a strip 46 points high: a lit stage with its title.
    saveServerPicture(staticDir + QStringLiteral("/banners/rooms.jpg"), {320, 46}, [](QPainter &p) {
        const QSizeF size(320, 46);
        // stage works in shares of the size, so it fits the strip too: the floor begins at 0.82 *
        // 46, about y 38.
        stage(p, size, QColor(120, 40, 160), QColor(233, 84, 107), QColor(255, 240, 200));
        stars(p, size, 7);
        microphone(p, QPointF(286, 12), 8, QColor(255, 255, 255));
        p.setPen(Qt::white);
        p.setFont(Canvas2x::font(18, true));
        p.drawText(QRectF(14, 0, 100, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("热门房间"));
        p.setFont(Canvas2x::font(11, false));
        // This box ends at x 270, clear of the microphone, whose foot begins at 282. Both text
        // boxes are 40 high, which centres the words at y 20, above the floor.
        p.drawText(QRectF(110, 0, 160, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("今晚谁来唱，进房一起听"));
    });
}
