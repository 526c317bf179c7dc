#pragma once
// The sheet a person chooses his face picture with, alike on registration and in his profile:
// "清除图片" in red while a picture is shown (it takes that picture away), "从相册选择" and "拍照"
// (the photo library's and the camera's pickers, editing allowed), and "取消".

#include <functional>

class ImagePickerDelegate;
class KBaseViewController;
namespace ui {
class ActionSheet;
}

class FacePictureSheet {
public:
    FacePictureSheet() = delete;

    // Shows the sheet over `screen`, which answers it (its clickedButtonAtIndex calls `answer`).
    // `hasPicture`: a picture is shown now, so the sheet offers to clear it.
    static ui::ActionSheet *show(KBaseViewController *screen, bool hasPicture);
    // Whether `sheet` is one of these sheets.
    static bool isFacePictureSheet(const ui::ActionSheet *sheet);
    // Acts on the answer: `clear` takes the picture away; the pickers open from `screen` and hand
    // their picture to `picker`; 取消 does nothing.
    static void answer(KBaseViewController *screen, ImagePickerDelegate *picker, const ui::ActionSheet *sheet, int buttonIndex,
                       const std::function<void()> &clear);
};
