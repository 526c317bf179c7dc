/*
 * Shows the items of one category, which the screen requests when its view loads. The Square taken
 * by setCategory reports its request status to an observer: status 3 copies its items into
 * mDatas_, status 4 shows the error as a toast, and both reload the table. The table callbacks
 * read only mDatas_, never the Square. The category has to be set before viewDidLoad, because only
 * there is it observed and requested.
 */
#include "SongSubCategoryViewController.h"

#include "ContextError.h"
#include "Image.h"
#include "ImageView.h"
#include "KSongTableView.h"
#include "ScreenCommon.h"
#include "SingerClassCell.h"
#include "Square.h"
#include "SongContext.h"
#include "TableView.h"
#include "iVelum.h"

SongSubCategoryViewController::SongSubCategoryViewController(QObject *parent) : KBaseViewController(parent) {}

SongSubCategoryViewController::~SongSubCategoryViewController() {
    if (category_)
        category_->cancelRequest();
}

void SongSubCategoryViewController::setCategory(std::unique_ptr<Square> category) { category_ = std::move(category); }

void SongSubCategoryViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    const QRectF b = view()->bounds();
    table_ = new ui::TableView(QRectF(0, 0, b.width(), b.height() - 60));
    table_->setAutoresizingMask(ui::FlexibleHeight);
    table_->setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    table_->setBackgroundColor(Qt::transparent);
    table_->setDataSource(this);
    table_->setDelegate(this);
    view()->addSubview(table_);
    if (!category_)
        return;
    // The Square keeps this callback, so it holds a QPointer, which turns null once the screen is
    // destroyed.
    QPointer<SongSubCategoryViewController> self(this);
    category_->initWithObserverContext(this, nullptr, [self](const fnd::KeyChange &change) {
        if (!self || !self->category_)
            return;
        const int status = int(change.newValue.toInt64());
        if (status == 3) {
            self->mDatas_ = self->category_->items;
        } else if (status == 4) {
            if (iVelum *toast = iVelum::makeText(ContextError::errorString(self->category_->error().code())))
                toast->show();
        } else {
            return;
        }
        // Reached after a failure too; mDatas_ then still holds what it had before.
        self->table_->reloadData();
    });
    // Started only after the observer is in place, so that no status change is missed.
    category_->refreshByStaticURL();
}

void SongSubCategoryViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    common::hideNavBar(this, false);
}

void SongSubCategoryViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (category_)
        category_->cancelRequest();
}

int SongSubCategoryViewController::numberOfRowsInSection(ui::TableView *, int) { return int(mDatas_.size()); }

double SongSubCategoryViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    // The first row is 6 points taller than the others: three rows take 70 + 64 + 64 = 198.
    return indexPath.row == 0 ? 70 : 64;
}

ui::TableViewCell *SongSubCategoryViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    static const QString id = QStringLiteral("SingerClassCell");
    auto *cell = qobject_cast<SingerClassCell *>(table->dequeueReusableCellWithIdentifier(id));
    if (!cell)
        cell = new SingerClassCell(id);
    // Set on every bind, because a reused cell still carries the stripe of its former row.
    cell->colorImageView()->setImage(ui::Image::named(KSongTableView::stripeImage(indexPath.row)));
    if (indexPath.row >= 0 && indexPath.row < int(mDatas_.size()))
        cell->cellForRadioItem(mDatas_.at(indexPath.row));
    return cell;
}

void SongSubCategoryViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    if (indexPath.row >= 0 && indexPath.row < int(mDatas_.size()))
        pushRadioItemView(mDatas_.at(indexPath.row));
    table->deselectRowAtIndexPath(indexPath, true);
}
