/*
 * Turns the image picker's result into a QImage, and on request into JPEG bytes, with a null image
 * or empty array standing for every failure.
 */
#include "PickedPicture.h"

#include "ImagePicker.h"

#include <QBuffer>

QImage PickedPicture::fromInfo(const ImagePicker *picker, const fnd::Value &info) {
    const int source = picker ? picker->sourceType() : -1;
    if (source != ImagePicker::PhotoLibrary && source != ImagePicker::Camera)
        return QImage();
    QImage picked;
    // The original is decoded only when the edited bytes are absent or fail to load.
    if (!picked.loadFromData(info.dataForKey("editedImage")) && !picked.loadFromData(info.dataForKey("originalImage")))
        return QImage();
    return picked;
}

QByteArray PickedPicture::jpegFromInfo(const ImagePicker *picker, const fnd::Value &info, int quality) {
    const QImage picked = fromInfo(picker, info);
    if (picked.isNull())
        return {};
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Returning a fresh array drops bytes a failed encode may have left.
    if (!picked.save(&buffer, "JPEG", quality))
        return {};
    return jpeg;
}
