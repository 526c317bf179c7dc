#pragma once
// The local API server's pictures (ServerPictures.cpp).

#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

// Saves what `paint` draws on `points` (at twice the size) to `path`, making its folder: a PNG
// when the name ends in ".png", else a JPEG.
void saveServerPicture(const QString &path, QSizeF points, const std::function<void(QPainter &)> &paint);

// Faces ("face42.jpg", "faces/N.jpg"), gifts ("gifts/GID.png", "gifts/default.png"), banners, album thumbnails and the default cover, under
// `staticDir` (the server answers them below "/static/").
void drawServerPictures(const QString &staticDir);
// One song's cover: its title and singer on a poster whose colours follow `index`.
void drawSongCover(const QString &path, int index, const QString &title, const QString &singer);
// The plain level badge ("Lv", no level), written to `path` (a PNG).
void drawLevelBadge(const QString &path);
// A gift of the server's catalogue (gid 1 to kDrawnGifts) at 80 x 80 points, a PNG; any other
// gid gets a wrapped box.
inline constexpr int kDrawnGifts = 5;
void drawGiftPicture(const QString &path, int gid);
// A wrapped box with a ribbon and a bow in a 70 x 70 point square: a gift without a picture of
// its own (the app's placeholder and the server's picture of an unknown gift).
void paintGiftBox(QPainter &p);
