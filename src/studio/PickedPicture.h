#pragma once
// The picture a screen was handed by the image picker from the photo library or the camera: the
// edited one, else the original; null for other sources, movies or undecodable bytes.

#include "Value.h"

#include <QImage>

class ImagePicker;

class PickedPicture {
public:
    PickedPicture() = delete;
    static QImage fromInfo(const ImagePicker *picker, const fnd::Value &info);
};
