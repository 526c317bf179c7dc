#pragma once
// The picture of a form's image row, picked from the library or the camera: the source sheet
// ("更改图片"), and the picked picture made into the row's cover bytes (capped, JPEG of quality
// 0.5). The library reloads the row alone, the camera the whole table; an unusable file shows
// why and keeps the picture there was.

#include "Value.h"

#include <QString>

class ImagePicker;
class TFImageItem;
class TFTableViewManager;
namespace ui {
class ActionSheetDelegate;
class TableView;
class View;
}  // namespace ui

class ImageRowPicking {
public:
    // The sheet: "打开相册" (0), "打开相机" (1), "取消"; in the key window, else in `fallback`'s.
    static void showSourceSheet(ui::ActionSheetDelegate *delegate, ui::View *fallback,
                                const QString &title = QStringLiteral("更改图片"));
    // False (nothing changed) for another source or an unusable picture.
    static bool takePicked(ImagePicker *picker, const fnd::Value &info, TFImageItem *item, TFTableViewManager *manager,
                           ui::TableView *table);
};
