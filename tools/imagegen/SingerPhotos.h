#pragma once
// The album photos of the local server's room people (SingerPhotos.cpp): what a listener's room
// shows behind the lyric while they sing an audio turn.

#include <QString>

// How many photos drawSingerPhotos writes.
inline constexpr int kSingerPhotos = 6;
// Writes `dir`/photo1.jpg to photoN.jpg: a singer on a lit stage, 320 x 270 points (the room's
// video area), each in its own colours and pose.
void drawSingerPhotos(const QString &dir);
