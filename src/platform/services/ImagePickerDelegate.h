#pragma once
// What an image picker tells its delegate. Both calls are optional.

#include "Value.h"

class ImagePicker;

class ImagePickerDelegate {
public:
    virtual ~ImagePickerDelegate() = default;
    // info: {"mediaType": "public.image" or "public.movie", "originalImage" and "editedImage"
    // (the picture's bytes) for a picture, "mediaURL" (a file URL) for a movie}.
    virtual void didFinishPickingMediaWithInfo(ImagePicker * /*picker*/, const fnd::Value & /*info*/) {}
    virtual void imagePickerControllerDidCancel(ImagePicker * /*picker*/) {}
};
