/*
 * Offers the album or the camera for a form's picture, then turns what the picker returns into
 * JPEG bytes and stores them in the form's row. The row is written only after the conversion
 * succeeds, so a failure leaves it as it was.
 */
#include "ImageRowPicking.h"

#include "ActionSheet.h"
#include "Application.h"
#include "CoverPicture.h"
#include "ImagePicker.h"
#include "TFImageItem.h"
#include "TFTableViewManager.h"
#include "TableView.h"
#include "Window.h"
#include "iVelum.h"

void ImageRowPicking::showSourceSheet(ui::ActionSheetDelegate *delegate, ui::View *fallback, const QString &title) {
    auto *sheet = new ui::ActionSheet(title, delegate, QStringLiteral("取消"), QStringLiteral("打开相册"),
                                      {QStringLiteral("打开相机")});
    ui::Window *key = ui::Application::sharedApplication()->keyWindow();
    sheet->showInView(key ? key : (fallback ? fallback->window() : nullptr));
}

bool ImageRowPicking::takePicked(ImagePicker *picker, const fnd::Value &info, TFImageItem *item, TFTableViewManager *manager,
                                 ui::TableView *table) {
    // A null picker becomes -1, which matches neither source and ends the call.
    const int source = picker ? picker->sourceType() : -1;
    if (source != ImagePicker::PhotoLibrary && source != ImagePicker::Camera)
        return false;
    // The edited picture wins when it holds data; otherwise the original is used.
    const fnd::Value edited = info.value(QStringLiteral("editedImage"));
    const QByteArray bytes = edited.isData() ? edited.toData() : info.value(QStringLiteral("originalImage")).toData();
    QString error;
    const QByteArray jpeg = CoverPicture::jpegFromPicked(bytes, &error);
    if (jpeg.isEmpty()) {
        iVelum::makeText(error)->show();
        return false;
    }
    // Tested after the conversion, so an unusable picture is reported even when there is no row.
    if (!item)
        return false;
    item->setImageData(jpeg);
    if (source == ImagePicker::PhotoLibrary && manager)
        manager->reloadItem(item);
    else if (table)
        table->reloadData();
    return true;
}
