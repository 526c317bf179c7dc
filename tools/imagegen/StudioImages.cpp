// The studio hub's and the song search's pictures: the selected tab, the search glass, the
// portrait frame of the singer strip and the band behind the search results' second title.

#include "Canvas2x.h"

#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace {

void saveAt2x(const QString &dir, const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint) {
    Canvas2x::save(dir + "/" + name, points, paint);
}

}  // namespace

void drawStudioImages(const QString &dir) {
    const QColor accent(193, 127, 191);
    // The selected tab of the hub: a filled rounded bar (stretched to the tab's size).
    saveAt2x(dir, "findSong_pressed@2x.png", {100, 32}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(1, 2, 98, 28), 6, 6);
    });
    // The magnifying glass of the search fields.
    saveAt2x(dir, "FindFriends_searchIcon@2x.png", {16, 16}, [](QPainter &p) {
        p.setPen(QPen(QColor(150, 150, 160), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, 9, 9));
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
    });
    // The round frame over a singer's portrait: a ring, transparent inside.
    saveAt2x(dir, "findSong_shadow@2x.png", {84, 84}, [](QPainter &p) {
        QPainterPath ring;
        ring.addRect(QRectF(0, 0, 84, 84));
        ring.addEllipse(QRectF(3, 3, 78, 78));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 250, 252));
        p.drawPath(ring);
        p.setPen(QPen(QColor(217, 216, 224), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 78, 78));
    });
    // The song row's action button once the song is downloaded: the filled form of
    // "findSong_botton".
    saveAt2x(dir, "findSong_sing@2x.png", {52, 29}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(0.5, 0.5, 51, 28), 5, 5);
    });
    // The badge of a song whose lyric is timed word by word.
    saveAt2x(dir, "findSong_lrcx@2x.png", {26, 14}, [&](QPainter &p) {
        p.setPen(QPen(accent, 1));
        p.setBrush(QColor(250, 246, 252));
        p.drawRoundedRect(QRectF(0.5, 0.5, 25, 13), 3, 3);
        p.setPen(accent);
        p.setFont(Canvas2x::font(9, true));
        p.drawText(QRectF(0, 0, 26, 14), Qt::AlignCenter, QStringLiteral("逐字"));
    });
    // The band behind the title of the second group of search results.
    saveAt2x(dir, "searchResultBack@2x.png", {320, 20}, [](QPainter &p) {
        p.fillRect(QRectF(0, 0, 320, 20), QColor(238, 237, 242));
        p.setPen(QPen(QColor(217, 216, 224), 0.5));
        p.drawLine(QPointF(0, 0.25), QPointF(320, 0.25));
        p.drawLine(QPointF(0, 19.75), QPointF(320, 19.75));
    });
}
