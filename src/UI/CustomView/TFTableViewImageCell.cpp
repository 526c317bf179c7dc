/*
 * Shows a row's picture from its URL or its bytes and passes taps to the item's handler.
 * cellDidLoad builds the picture view once, and cellWillAppear then fills it for the current item.
 * Layout is also open to the manager's delegate, which is called after the base layout on each
 * pass.
 */
#include "TFTableViewImageCell.h"

#include "Image.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "TFImageItem.h"
#include "TFTableViewManager.h"
#include "TableView.h"
#include "TapGestureRecognizer.h"

TFTableViewImageCell::TFTableViewImageCell(CellStyle style, const QString &reuseIdentifier)
    : TFTableViewCell(style, reuseIdentifier) {}

void TFTableViewImageCell::cellDidLoad() {
    TFTableViewCell::cellDidLoad();
    setSelectionStyle(SelectionStyleNone);
    imageView_ = new MyUIImageView(QRectF(194, 5, 75, 75));
    imageView_->setBackgroundColor(Qt::transparent);
    imageView_->setAutoresizingMask(ui::FlexibleRightMargin);
    // The tap recognizer below depends on the picture view accepting touches.
    imageView_->setUserInteractionEnabled(true);
    imageView_->setMultipleTouchEnabled(true);
    imageView_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { imageViewTaped(); }));
    contentView()->addSubview(imageView_);
}

void TFTableViewImageCell::cellWillAppear() {
    TFTableViewCell::cellWillAppear();
    auto *imageItem = qobject_cast<TFImageItem *>(item());
    textLabel()->setBackgroundColor(Qt::transparent);
    // The base leaves the labels alone when there is no item; this clears a title left from
    // earlier use.
    textLabel()->setText(item() ? item()->title : QString());
    textLabel()->setFont(ui::Font::systemFontOfSize(15));
    if (!imageItem)
        return;
    // Started even when bytes exist, which sets the placeholder; the block below then cancels the
    // download. Bytes that do not decode leave the picture as it is here.
    imageView_->setImageWithURL(imageItem->value(), ui::Image::named("videoDefault.jpg"), nullptr, nullptr);
    if (!imageItem->imageData().isEmpty()) {
        // The bytes win: a download still under way must not replace them later.
        imageView_->cancelCurrentImageLoad();
        const ui::Image fromData = ui::Image::fromData(imageItem->imageData());
        if (!fromData.isNull())
            imageView_->setImage(fromData);
    }
}

void TFTableViewImageCell::layoutSubviews() {
    TFTableViewCell::layoutSubviews();
    TFTableViewManager *m = tableViewManager();
    if (!m)
        return;
    if (auto *d = m->managerDelegate()) {
        // Without a table the delegate receives a default index path.
        const ui::IndexPath path = m->tableView() ? m->tableView()->indexPathForCell(this) : ui::IndexPath();
        d->willLayoutCellSubviews(m->tableView(), this, path);
    }
}

void TFTableViewImageCell::imageViewTaped() {
    auto *imageItem = qobject_cast<TFImageItem *>(item());
    if (imageItem && imageItem->imageValueChangeHandler())
        imageItem->imageValueChangeHandler()(imageItem);
}
