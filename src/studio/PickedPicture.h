#pragma once
// The picture a screen was handed by the image picker from the photo library or the camera: the
// edited one, else the original; null for other sources, movies or undecodable bytes.

#include "Value.h"

#include <QByteArray>
#include <QImage>

class ImagePicker;

class PickedPicture {
public:
    PickedPicture() = delete;
    static QImage fromInfo(const ImagePicker *picker, const fnd::Value &info);
    // That picture as JPEG bytes at `quality` (0 smallest .. 100 best); empty when nothing usable
    // was picked or it could not be encoded.
    static QByteArray jpegFromInfo(const ImagePicker *picker, const fnd::Value &info, int quality);
};
