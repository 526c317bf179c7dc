#pragma once
// A picked picture made into a room cover: decoded only when its size is sane (the size is read
// from the header first, so a 20,000 x 20,000 file never reaches memory whole), scaled down to
// the cover's largest side and compressed as JPEG of quality 0.5.

#include <QByteArray>
#include <QString>

class CoverPicture {
public:
    // Largest side of a picture we decode at all, and of the cover we send.
    static constexpr int kMaxDecodedSide = 8000;
    static constexpr int kMaxCoverSide = 1024;
    // The JPEG bytes, or empty with `error` set to the text the form shows.
    static QByteArray jpegFromPicked(const QByteArray &picked, QString *error);
};
