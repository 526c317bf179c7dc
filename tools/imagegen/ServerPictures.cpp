// The local API server's pictures: faces, banners, album thumbnails, song covers. Flat shapes
// of our own, drawn at build time into the server's generated folder (see
// tools/devserver/seed), so every picture address a reply names answers with an image.

#include "ServerPictures.h"

#include "Canvas2x.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// A soft colour from a number, so neighbours differ.
QColor tone(int n, int saturation = 150, int value = 225) {
    return QColor::fromHsv((n * 47) % 360, saturation, value);
}

void save(const QString &path, QSizeF points, const std::function<void(QPainter &)> &paint) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    Canvas2x::save(path, points, paint, Qt::white, path.endsWith(QLatin1String(".png")) ? "PNG" : "JPG", 88);
}

// A head and shoulders on a coloured ground.
void drawFace(const QString &path, int n) {
    save(path, {60, 60}, [n](QPainter &p) {
        p.fillRect(QRectF(0, 0, 60, 60), tone(n, 90, 235));
        p.setPen(Qt::NoPen);
        p.setBrush(tone(n + 3, 170, 170));
        p.drawEllipse(QPointF(30, 24), 11, 11);
        p.drawChord(QRectF(10, 38, 40, 36), 0, 180 * 16);
    });
}

// Stripes and a note with a title: banners and covers share it.
void drawPoster(const QString &path, QSizeF size, int n, const QString &title, const QString &subtitle) {
    save(path, size, [=](QPainter &p) {
        QLinearGradient g(0, 0, size.width(), size.height());
        g.setColorAt(0, tone(n, 160, 240));
        g.setColorAt(1, tone(n + 5, 180, 150));
        p.fillRect(QRectF(QPointF(0, 0), size), g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 40));
        for (int i = 0; i < 6; ++i)
            p.drawEllipse(QPointF(size.width() * (0.15 + 0.17 * i), size.height() * (0.3 + 0.1 * ((i * 7 + n) % 5))),
                          size.height() * 0.18, size.height() * 0.18);
        // A quaver.
        const double s = std::min(size.width(), size.height()) * 0.28;
        const QPointF o(size.width() - s * 1.4, s * 0.4);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QRectF(o.x(), o.y() + s * 0.75, s * 0.42, s * 0.3));
        p.drawRect(QRectF(o.x() + s * 0.36, o.y(), s * 0.07, s * 0.9));
        p.drawRect(QRectF(o.x() + s * 0.36, o.y(), s * 0.35, s * 0.1));
        p.setPen(Qt::white);
        p.setFont(Canvas2x::font(std::max(9.0, size.height() * 0.16), true));
        const QRectF text(size.width() * 0.06, size.height() * 0.5, size.width() * 0.88, size.height() * 0.25);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        if (!subtitle.isEmpty()) {
            p.setFont(Canvas2x::font(std::max(7.0, size.height() * 0.1), false));
            p.drawText(text.translated(0, size.height() * 0.22), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       subtitle);
        }
    });
}

}  // namespace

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
    // Album pictures in their big and small sizes.
    for (int i = 1; i <= 6; ++i) {
        drawPoster(d + QStringLiteral("album/%1_b.jpg").arg(i), {320, 320}, 20 + i, QStringLiteral("相册 %1").arg(i),
                   QString());
        drawPoster(d + QStringLiteral("album/%1_s.jpg").arg(i), {80, 80}, 20 + i, QStringLiteral("相册 %1").arg(i),
                   QString());
    }
}

void drawLevelBadge(const QString &path) {
    // The server's answer to "content.level.levelimg" (one badge for every level): a gold tag
    // with "Lv", drawn at 28 x 16 points for the rows' badge views.
    Canvas2x::save(path, {28, 16}, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 16);
        g.setColorAt(0, QColor(250, 200, 70));
        g.setColorAt(1, QColor(230, 150, 30));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0.5, 1.5, 27, 13), 4, 4);
        p.setPen(Qt::white);
        p.setFont(Canvas2x::font(10, true));
        p.drawText(QRectF(0, 1, 28, 14), Qt::AlignCenter, QStringLiteral("Lv"));
    });
}
