#include "PickedPicture.h"

#include "ImagePicker.h"

QImage PickedPicture::fromInfo(const ImagePicker *picker, const fnd::Value &info) {
    const int source = picker ? picker->sourceType() : -1;
    if (source != ImagePicker::PhotoLibrary && source != ImagePicker::Camera)
        return QImage();
    QImage picked;
    if (!picked.loadFromData(info.dataForKey("editedImage")) && !picked.loadFromData(info.dataForKey("originalImage")))
        return QImage();
    return picked;
}
