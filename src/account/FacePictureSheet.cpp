/*
 * Builds the face picture menu and turns the tapped index into clearing, the photo library or the
 * camera. show() records in the sheet's tag whether the clear button is there, and answer() reads
 * it back, because that button shifts the other indices by one.
 */
#include "FacePictureSheet.h"

#include "ActionSheet.h"
#include "KBaseViewController.h"

namespace {
// The sheets' tags: with a picture to clear (its button first), and without.
constexpr int kSheetWithPicture = 1;
constexpr int kSheetWithoutPicture = 2;
}  // namespace

ui::ActionSheet *FacePictureSheet::show(KBaseViewController *screen, bool hasPicture) {
    if (!screen)
        return nullptr;
    auto *sheet = new ui::ActionSheet(QString(), screen, QStringLiteral("取消"), hasPicture ? QStringLiteral("清除图片") : QString(),
                                      {QStringLiteral("从相册选择"), QStringLiteral("拍照")});
    sheet->setTag(hasPicture ? kSheetWithPicture : kSheetWithoutPicture);
    sheet->showInView(screen->view());
    return sheet;
}

bool FacePictureSheet::isFacePictureSheet(const ui::ActionSheet *sheet) {
    return sheet && (sheet->tag() == kSheetWithPicture || sheet->tag() == kSheetWithoutPicture);
}

void FacePictureSheet::answer(KBaseViewController *screen, ImagePickerDelegate *picker, const ui::ActionSheet *sheet,
                              int buttonIndex, const std::function<void()> &clear) {
    if (!screen || !isFacePictureSheet(sheet))
        return;
    const bool withPicture = sheet->tag() == kSheetWithPicture;
    // With the clear button the indices are 0 clear, 1 library and 2 camera; without it they are 0
    // library and 1 camera. An index outside these falls through and does nothing.
    const int first = withPicture ? 1 : 0;
    if (withPicture && buttonIndex == 0) {
        if (clear)
            clear();
    } else if (buttonIndex == first) {
        screen->OpenPhoLibray(picker);
    } else if (buttonIndex == first + 1) {
        screen->OpenCanmera(picker);
    }
}
