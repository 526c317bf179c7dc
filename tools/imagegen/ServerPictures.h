#pragma once
// The local API server's pictures (ServerPictures.cpp).

#include <QString>

// Faces ("face42.jpg", "faces/N.jpg"), banners, album thumbnails and the default cover, under
// `staticDir` (the server answers them below "/static/").
void drawServerPictures(const QString &staticDir);
// One song's cover: its title and singer on a poster whose colours follow `index`.
void drawSongCover(const QString &path, int index, const QString &title, const QString &singer);
// The level badge the server answers for every level, written to `path` (a PNG).
void drawLevelBadge(const QString &path);
