#pragma once
// The local server's live-room pictures (RoomPictures.cpp): a cover for every room of the rooms
// file and the home tab's room banner, so the lobby shows rooms that look like rooms.

#include <QString>

// Writes "rooms/RID.jpg" for each room the server lists and "banners/rooms.jpg" under `staticDir`
// (the server answers them below "/static/").
void drawRoomPictures(const QString &staticDir);
