#pragma once
// Folder and file-name helpers the session and the server API build their paths with.

#include <QString>

QString cachesDirectory();      // the user Caches folder
QString documentsDirectory();   // the user Documents folder
// The last path component cut before its first ".": "/x/y/song.lrcx" -> "song", "a.b.mp3" -> "a".
QString fileBaseName(const QString &path);
