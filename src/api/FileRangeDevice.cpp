/*
 * Maps device positions 0 to length_ onto the file bytes from location_ on.
 */
#include "FileRangeDevice.h"

#include <algorithm>

FileRangeDevice::FileRangeDevice(const QString &path, std::int64_t location, std::int64_t length, QObject *parent)
    : QIODevice(parent), file_(path), location_(location), length_(length) {}

bool FileRangeDevice::open(OpenMode mode) {
    if ((mode & WriteOnly) || !file_.open(QIODevice::ReadOnly))
        return false;
    // A range past the end of the file holds what is there.
    const qint64 fileSize = file_.size();
    // For location 100 and length 50 in a 120-byte file this leaves 20; a location past the end
    // leaves 0. size() is final only after open.
    length_ = std::max<qint64>(0, std::min<qint64>(length_, fileSize - location_));
    return QIODevice::open(mode);
}

void FileRangeDevice::close() {
    file_.close();
    QIODevice::close();
}

bool FileRangeDevice::seek(qint64 pos) {
    if (pos < 0 || pos > length_)
        return false;
    return QIODevice::seek(pos);
}

qint64 FileRangeDevice::readData(char *data, qint64 maxSize) {
    const qint64 left = length_ - pos();
    if (left <= 0)
        return 0;   // a random-access device reports the end with 0
    // The file keeps its own position, so it is set before each read.
    if (!file_.seek(location_ + pos()))
        return -1;
    return file_.read(data, std::min(maxSize, left));
}
