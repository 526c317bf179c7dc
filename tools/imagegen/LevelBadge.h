#pragma once
// The level badge: a gold tag reading "Lv" and the level, 28 x 16 points drawn at twice the size.
// Its letters are strokes, not a font, so a program without a GUI application (the local API
// server, which draws one per level on request) can draw it too.

#include <QImage>
#include <QString>

// The badge of `level` ("3" reads "Lv3"); an empty level gives the plain "Lv". Only digits are
// drawn; the caller keeps the level short (three digits fill the tag).
QImage levelBadge(const QString &level);
