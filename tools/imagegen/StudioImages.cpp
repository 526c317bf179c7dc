// The studio hub's and the song search's pictures: the selected tab, the search glass, the
// portrait frame of the singer strip, the band behind the search results' second title and the
// accompaniment page's today / all-time segments.

#include "Canvas2x.h"

#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>
#include <tuple>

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
    // The accompaniment page's today / all-time segments: the plain left half and the chosen
    // right half of one 160 x 26 control.
    for (const auto &[name, chosen, word, left] :
         {std::tuple{"findSong_today_hot@2x.png", false, "今日热门", true},
          std::tuple{"findSong_history_hot_pressed@2x.png", true, "历史热门", false}})
        saveAt2x(dir, name, {80, 26}, [&, chosen = chosen, word = word, left = left](QPainter &p) {
            QPainterPath half;
            const QRectF box(0.5, 0.5, 79, 25);
            half.addRoundedRect(box, 6, 6);
            QPainterPath square;
            square.addRect(left ? QRectF(40, 0.5, 39.5, 25) : QRectF(0.5, 0.5, 39.5, 25));
            half = half.united(square);
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(chosen ? QBrush(accent) : QBrush(QColor(255, 255, 255, 40)));
            p.drawPath(half);
            p.setFont(Canvas2x::font(12, chosen));
            p.drawText(QRectF(0, 0, 80, 26), Qt::AlignCenter, QString::fromUtf8(word));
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

    // The accompaniment page's action button (64 x 30, white title over it): sing, download,
    // continue a paused download.
    const struct {
        const char *name;
        QColor fill;
    } actions[] = {{"AccompanyInfo_sing", QColor(233, 84, 107)}, {"AccompanyInfo_download", QColor(168, 96, 166)},
                   {"AccompanyInfo_continue", QColor(230, 140, 50)}};
    for (const auto &a : actions)
        saveAt2x(dir, QString::fromLatin1(a.name) + "@2x.png", {64, 30}, [&](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(a.fill);
            p.drawRoundedRect(QRectF(0.5, 0.5, 63, 29), 6, 6);
        });
    // The work page's favourite cell once the work is a favourite: a pale pink ground and a small
    // heart above the count.
    saveAt2x(dir, "AccompanyInfo_favourited@2x.png", {64, 44}, [](QPainter &p) {
        p.fillRect(QRectF(0, 0, 64, 44), QColor(252, 236, 240));
        QPainterPath heart;
        heart.moveTo(32, 11);
        heart.cubicTo(27, 8, 26, 3.5, 29.5, 3);
        heart.cubicTo(31, 3, 32, 4.5, 32, 5);
        heart.cubicTo(32, 4.5, 33, 3, 34.5, 3);
        heart.cubicTo(38, 3.5, 37, 8, 32, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(233, 84, 107));
        p.drawPath(heart);
    });
    // The saved works' rows (320 x 76): a white card with a line under it; the last row's card
    // ends with a soft shadow instead.
    for (int last = 0; last < 2; ++last)
        saveAt2x(dir, last ? "findSong_zuopinBack2@2x.png" : "findSong_zuopinBack@2x.png", {320, 76}, [last](QPainter &p) {
            p.fillRect(QRectF(0, 0, 320, 76), QColor(252, 252, 253));
            if (last) {
                for (int i = 0; i < 3; ++i)
                    p.fillRect(QRectF(0, 75 - i, 320, 1), QColor(200, 198, 208, 90 - i * 30));
            } else {
                p.fillRect(QRectF(76, 75.5, 244, 0.5), QColor(217, 216, 224));
            }
        });
    // The singer class row's card (stretched from 3 x 30 corners over its 310 x 60 view).
    saveAt2x(dir, "singerClass@2x.png", {8, 62}, [](QPainter &p) {
        p.setPen(QPen(QColor(225, 222, 230), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0.5, 0.5, 7, 61), 3, 3);
    });
}
