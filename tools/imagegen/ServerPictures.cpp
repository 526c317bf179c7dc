// The local API server's pictures: faces, banners, album thumbnails, song covers. Flat shapes
// of our own, drawn at build time into the server's generated folder (see
// tools/devserver/seed), so every picture address a reply names answers with an image.

#include "ServerPictures.h"

#include "Canvas2x.h"
#include "LevelBadge.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

// Draws the local server's still pictures with QPainter calls and writes them to files.
// drawServerPictures walks the fixed set of names, and each helper wraps its shapes in a callback
// that paints in point coordinates and hands it to Canvas2x::save. Faces and posters get there
// through saveServerPicture, gifts directly, and the level badge saves its own image. A number
// passed down with each face or poster picks its colours through tone, so the same number gives
// the same look on every run. Pictures share no state and each path makes its own folder first, so
// they can be drawn in any order.
void saveServerPicture(const QString &path, QSizeF points, const std::function<void(QPainter &)> &paint) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The ending is compared with its case, so only a lower-case ".png" selects PNG and every
    // other name is written as JPG.
    Canvas2x::save(path, points, paint, Qt::white, path.endsWith(QLatin1String(".png")) ? "PNG" : "JPG", 88);
}

namespace {

// A soft colour from a number, so neighbours differ.
QColor tone(int n, int saturation = 150, int value = 225) {
    // A step of 47 degrees shares no factor with 360, so hues repeat only after 360 numbers: 8
    // gives 376 % 360 = 16. Keep n non-negative, since % keeps the sign and a negative remainder
    // is no valid hue.
    return QColor::fromHsv((n * 47) % 360, saturation, value);
}


// A head and shoulders on a coloured ground.
void drawFace(const QString &path, int n) {
    saveServerPicture(path, {60, 60}, [n](QPainter &p) {
        p.fillRect(QRectF(0, 0, 60, 60), tone(n, 90, 235));
        p.setPen(Qt::NoPen);
        // Three steps on is 141 degrees round the wheel, which keeps the figure apart from its
        // ground: face 42 has hue 174 on the ground and 315 for the figure.
        p.setBrush(tone(n + 3, 170, 170));
        p.drawEllipse(QPointF(30, 24), 11, 11);
        // Chord angles are in sixteenths of a degree; 0 to 180 keeps the upper half of the
        // ellipse, so the shoulders end flat at y = 56.
        p.drawChord(QRectF(10, 38, 40, 36), 0, 180 * 16);
    });
}

// Stripes and a note with a title: banners and covers share it.
void drawPoster(const QString &path, QSizeF size, int n, const QString &title, const QString &subtitle) {
    saveServerPicture(path, size, [=](QPainter &p) {
        QLinearGradient g(0, 0, size.width(), size.height());
        g.setColorAt(0, tone(n, 160, 240));
        g.setColorAt(1, tone(n + 5, 180, 150));
        p.fillRect(QRectF(QPointF(0, 0), size), g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 40));
        // Six pale circles run from 15% of the width to the right edge, where the last is half cut
        // off. The remainder picks one of five heights; with n = 1 the steps are 1, 3, 0, 2, 4, 1,
        // so neighbours never sit level.
        for (int i = 0; i < 6; ++i)
            p.drawEllipse(QPointF(size.width() * (0.15 + 0.17 * i), size.height() * (0.3 + 0.1 * ((i * 7 + n) % 5))),
                          size.height() * 0.18, size.height() * 0.18);
        // A quaver.
        const double s = std::min(size.width(), size.height()) * 0.28;
        // The note is sized from the shorter side to fit banners and squares alike. At 320 x 120,
        // s is 33.6 and the origin is about (273, 13); the note ends 1.45 s down, above the
        // title's box.
        const QPointF o(size.width() - s * 1.4, s * 0.4);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QRectF(o.x(), o.y() + s * 0.75, s * 0.42, s * 0.3));
        p.drawRect(QRectF(o.x() + s * 0.36, o.y(), s * 0.07, s * 0.9));
        p.drawRect(QRectF(o.x() + s * 0.36, o.y(), s * 0.35, s * 0.1));
        p.setPen(Qt::white);
        // The title is 16% of the height but at least 9, so a 120-point banner gets 19.2. The
        // floor only matters below about 56 points of height.
        p.setFont(Canvas2x::font(std::max(9.0, size.height() * 0.16), true));
        const QRectF text(size.width() * 0.06, size.height() * 0.5, size.width() * 0.88, size.height() * 0.25);
        // A single line that is too long is cut at the box instead of wrapping, and an empty title
        // draws nothing.
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        if (!subtitle.isEmpty()) {
            p.setFont(Canvas2x::font(std::max(7.0, size.height() * 0.1), false));
            // The subtitle reuses the title's box moved down: at height 120 the title spans 60 to
            // 90 and the subtitle 86.4 to 116.4. The small overlap is harmless because both are
            // centred vertically.
            p.drawText(text.translated(0, size.height() * 0.22), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       subtitle);
        }
    });
}

// 鲜花: three blossoms on stems in a paper cone.
void paintFlowers(QPainter &p) {
    // Stems come first so that the blossoms cover their tops and the cone hides the point where
    // they meet.
    p.setPen(QPen(QColor(70, 150, 70), 2.5, Qt::SolidLine, Qt::RoundCap));
    for (const QPointF &top : {QPointF(26, 26), QPointF(40, 18), QPointF(54, 26)})
        p.drawLine(top, QPointF(40, 58));
    const QColor petals[] = {QColor(250, 120, 160), QColor(255, 190, 60), QColor(180, 110, 230)};
    // These must stay equal to the stem tops above, or the blossoms leave their stems.
    const QPointF centres[] = {QPointF(26, 26), QPointF(40, 18), QPointF(54, 26)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(petals[i]);
        // Petals sit 72 degrees apart, 7 points out. Their 5.5 radius makes neighbours overlap and
        // leaves a small gap in the middle, which the yellow centre covers.
        for (int k = 0; k < 5; ++k) {
            const double a = k * 2 * M_PI / 5;
            p.drawEllipse(centres[i] + QPointF(7 * std::cos(a), 7 * std::sin(a)), 5.5, 5.5);
        }
        p.setBrush(QColor(255, 240, 150));
        p.drawEllipse(centres[i], 4, 4);
    }
    const QPolygonF cone({{24, 44}, {56, 44}, {40, 76}});
    p.setBrush(QColor(120, 190, 235));
    p.drawPolygon(cone);
    p.setBrush(QColor(233, 84, 107));
    p.drawEllipse(QPointF(40, 52), 4, 3);
}

// 掌声: two open hands meeting, with lines of the clap.
void paintApplause(QPainter &p) {
    const QColor skin(250, 204, 150), edge(214, 150, 95);
    for (int side : {-1, 1}) {
        // Each hand is drawn in its own moved and tilted coordinates. Without the save and restore
        // the second hand would add to the first one's transform, and the clap lines would be
        // tilted too.
        p.save();
        p.translate(40 + side * 9, 46);
        // The tilt is -18 degrees on the left and 18 on the right, so the palms meet at the bottom
        // and the fingers fan apart.
        p.rotate(side * 18);
        p.setPen(QPen(edge, 1.5));
        p.setBrush(skin);
        p.drawRoundedRect(QRectF(-10, -6, 20, 26), 8, 8);   // the palm
        // Four 5-point fingers fill the 20-point palm. The outer two start 5 points lower, and all
        // reach below the palm's top edge so no gap shows.
        for (int f = 0; f < 4; ++f)
            p.drawRoundedRect(QRectF(-10 + f * 5, -24 + (f == 0 || f == 3 ? 5 : 0), 5, 22), 2.5, 2.5);
        p.restore();
    }
    p.setPen(QPen(QColor(244, 180, 42), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 6), QPointF(40, 14));
    p.drawLine(QPointF(22, 12), QPointF(27, 18));
    p.drawLine(QPointF(58, 12), QPointF(53, 18));
}

// 玫瑰: a red bloom of overlapping petals on a stem with a leaf.
void paintRose(QPainter &p) {
    p.setPen(QPen(QColor(60, 140, 60), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 40), QPointF(40, 76));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 170, 80));
    QPainterPath leaf;
    leaf.moveTo(40, 60);
    leaf.cubicTo(50, 50, 62, 54, 64, 56);
    leaf.cubicTo(58, 64, 48, 66, 40, 60);
    p.drawPath(leaf);
    p.setBrush(QColor(200, 30, 60));
    p.drawEllipse(QPointF(40, 28), 18, 16);
    p.setBrush(QColor(230, 60, 90));
    p.drawEllipse(QPointF(36, 26), 11, 10);
    p.setPen(QPen(QColor(150, 10, 40), 2));
    p.setBrush(Qt::NoBrush);
    // Arcs run anticlockwise from three o'clock in sixteenths of a degree; this one covers 30 to
    // 290 degrees and stays open on the lower right.
    p.drawArc(QRectF(32, 20, 14, 12), 30 * 16, 260 * 16);
    p.drawArc(QRectF(36, 23, 7, 6), 0, 300 * 16);
}

// 跑车: a low red car with two wheels.
void paintSportsCar(QPainter &p) {
    const QPolygonF body({{6, 52}, {10, 42}, {26, 38}, {36, 28}, {54, 28}, {64, 38}, {74, 42}, {75, 52}});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 40, 50));
    p.drawPolygon(body);
    p.setBrush(QColor(170, 220, 250));
    const QPolygonF glass({{30, 38}, {38, 31}, {52, 31}, {59, 38}});
    p.drawPolygon(glass);
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QPointF(71, 45), 2.5, 2);
    // Wheels go on last, reaching above the body's lower edge at y = 52 to cover it.
    for (double x : {22.0, 60.0}) {
        p.setBrush(QColor(40, 40, 45));
        p.drawEllipse(QPointF(x, 53), 8, 8);
        p.setBrush(QColor(200, 200, 205));
        p.drawEllipse(QPointF(x, 53), 3.5, 3.5);
    }
}

// 皇冠: a gold crown with three jewels.
void paintCrown(QPainter &p) {
    const QPolygonF crown({{12, 60}, {10, 26}, {26, 42}, {40, 18}, {54, 42}, {70, 26}, {68, 60}});
    p.setPen(QPen(QColor(200, 130, 20), 1.5));
    p.setBrush(QColor(244, 190, 50));
    p.drawPolygon(crown);
    // The band starts at y = 58, just above the crown's base at 60, so it covers the base line.
    p.drawRoundedRect(QRectF(11, 58, 58, 9), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 60, 90));
    p.drawEllipse(QPointF(40, 48), 5, 5);
    p.setBrush(QColor(80, 150, 240));
    p.drawEllipse(QPointF(24, 52), 3.5, 3.5);
    p.drawEllipse(QPointF(56, 52), 3.5, 3.5);
    p.setBrush(QColor(255, 245, 210));
    // The balls repeat the three upper points of the crown polygon; move both together.
    for (const QPointF &tip : {QPointF(10, 26), QPointF(40, 18), QPointF(70, 26)})
        p.drawEllipse(tip, 3, 3);
}

}  // namespace

void paintGiftBox(QPainter &p) {
    const QColor accent(233, 84, 107), gold(244, 180, 42);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 226, 232));
    p.drawRoundedRect(QRectF(12, 30, 46, 32), 4, 4);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(9, 22, 52, 12), 3, 3);
    p.setBrush(gold);
    p.drawRect(QRectF(31, 22, 8, 40));
    p.setPen(QPen(gold, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Only the outline of the bow is wanted; with the gold brush still set, its loops would be
    // filled.
    p.setBrush(Qt::NoBrush);
    QPainterPath bow;
    // Two loops start and end at the knot (35, 22), their control points mirrored about the
    // ribbon's centre, x = 35.
    bow.moveTo(35, 22);
    bow.cubicTo(24, 6, 14, 16, 35, 22);
    bow.moveTo(35, 22);
    bow.cubicTo(46, 6, 56, 16, 35, 22);
    p.drawPath(bow);
}

void drawGiftPicture(const QString &path, int gid) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Saved without the white ground that saveServerPicture passes.
    Canvas2x::save(path, {80, 80}, [gid](QPainter &p) {
        // A new gift needs both a case here and a higher kDrawnGifts, which bounds the loop in
        // drawServerPictures; with only the higher count it would get the box.
        switch (gid) {
        case 1: paintFlowers(p); break;
        case 2: paintApplause(p); break;
        case 3: paintRose(p); break;
        case 4: paintSportsCar(p); break;
        case 5: paintCrown(p); break;
        default:
            p.translate(5, 5);   // the 70-point box in the middle
            paintGiftBox(p);
            break;
        }
    });
}

void drawSongCover(const QString &path, int index, const QString &title, const QString &singer) {
    drawPoster(path, {100, 100}, index, title, singer);
}

void drawServerPictures(const QString &staticDir) {
    const QString d = staticDir + u'/';
    // The account pictures the fixture replies name, and a row of faces for new accounts.
    drawFace(d + QStringLiteral("face42.jpg"), 42);
    for (int i = 1; i <= 12; ++i)
        drawFace(d + QStringLiteral("faces/%1.jpg").arg(i), i);
    drawPoster(d + QStringLiteral("home/42.jpg"), {320, 160}, 7, QStringLiteral("我的主页"), QString());
    drawPoster(d + QStringLiteral("banners/banner1.jpg"), {320, 120}, 1, QStringLiteral("热门伴奏"),
               QStringLiteral("大家都在唱"));
    drawPoster(d + QStringLiteral("banners/banner2.jpg"), {320, 120}, 4, QStringLiteral("新歌上架"),
               QStringLiteral("刚刚加入曲库"));
    drawPoster(d + QStringLiteral("banners/banner3.jpg"), {320, 120}, 8, QStringLiteral("分类精选"),
               QStringLiteral("挑一首开唱"));
    drawPoster(d + QStringLiteral("banners/hot.jpg"), {100, 100}, 2, QStringLiteral("热门"), QString());
    drawPoster(d + QStringLiteral("banners/new.jpg"), {100, 100}, 6, QStringLiteral("新歌"), QString());
    drawPoster(d + QStringLiteral("covers/default.jpg"), {100, 100}, 11, QStringLiteral("伴奏"), QString());
    // The plaza board's banners and tiles.
    drawPoster(d + QStringLiteral("plaza/banner1.jpg"), {310, 143}, 3, QString(), QString());
    drawPoster(d + QStringLiteral("plaza/banner2.jpg"), {310, 143}, 9, QString(), QString());
    // Their titles come with the board, drawn by the app over the picture.
    for (int i = 1; i <= 9; ++i)
        drawPoster(d + QStringLiteral("plaza/%1.jpg").arg(i), {153, 143}, 27 + 3 * i, QString(), QString());
    // The gift catalogue's pictures ("gifts/GID.png") and the box of a gift without one.
    for (int gid = 1; gid <= kDrawnGifts; ++gid)
        drawGiftPicture(d + QStringLiteral("gifts/%1.png").arg(gid), gid);
    // No case matches 0, so this takes the default branch and draws the box.
    drawGiftPicture(d + QStringLiteral("gifts/default.png"), 0);
    // Album pictures in their big and small sizes.
    for (int i = 1; i <= 6; ++i) {
        // Both sizes use the same number, so the thumbnail has the colours and circle layout of
        // its big picture.
        drawPoster(d + QStringLiteral("album/%1_b.jpg").arg(i), {320, 320}, 20 + i, QStringLiteral("相册 %1").arg(i),
                   QString());
        drawPoster(d + QStringLiteral("album/%1_s.jpg").arg(i), {80, 80}, 20 + i, QStringLiteral("相册 %1").arg(i),
                   QString());
    }
}

void drawLevelBadge(const QString &path) {
    // The plain badge: the server draws the numbered ones per request.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failed write is only reported on stderr; the caller gets no result and the run goes on.
    if (!levelBadge(QString()).save(path, "PNG"))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}
