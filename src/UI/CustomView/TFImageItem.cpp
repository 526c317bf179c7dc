/*
 * Only stores the row's data; the cell does the loading.
 */
#include "TFImageItem.h"

TFImageItem::TFImageItem(const QString &title, const QString &value, const QByteArray &data, Handler handler)
    : TFTableViewItem(title), value_(value), imageData_(data), handler_(std::move(handler)) {}
