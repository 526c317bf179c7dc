#pragma once
// SavedPhotosAlbum: the device's saved-photos album. On the desktop a saved picture becomes a new
// PNG file in the user's Pictures folder (the folder is a setting tests point elsewhere); an
// existing file is never overwritten.

#include <QByteArray>
#include <QString>

class SavedPhotosAlbum {
public:
    SavedPhotosAlbum() = delete;

    // Writes the PNG bytes as a new file; answers its path, or an empty path when nothing was
    // written (no PNG, a folder that can't be made, a failed write).
    static QString writePNG(const QByteArray &png);
    static QString folder();
    // Tests: an empty path goes back to the Pictures folder.
    static void setFolder(const QString &path);
};
