#pragma once
// What the cropper tells whoever opened it: the user gave up, or the framed square.

#include "Image.h"

class ImageCropper;

class ImageCropperDelegate {
public:
    virtual ~ImageCropperDelegate() = default;
    virtual void imageCropperDidCancel(ImageCropper *cropper) = 0;
    virtual void imageCropperDidFinishCroppingWithImage(ImageCropper *cropper, const ui::Image &image) = 0;
};
