/*
 * Builds a carousel from the radio items of a banner holder and serves as its datasource and
 * delegate. setData fills ads_ and asks for a reload; page count, page pictures and taps then read
 * ads_ by index. The height and the creation of the carousel rest on the same isBanner test, so a
 * row with a height has a carousel once it is filled.
 */
#include "FlexCellSquareV3.h"

#include "AppLog.h"
#include "Image.h"
#include "KUIEventDelegate.h"
#include "RadioRequestObj.h"
#include "SquareV3.h"
#include "UIAsyncImageView.h"

namespace {

std::shared_ptr<SquareV3> holderOf(const FlexRow &row) {
    const FlexItem item = row.value(0);
    return item ? item->as<SquareV3>() : nullptr;
}

bool isBanner(const SquareCategoryItem &block) { return block.type == 1 && block.rrobj && !block.rrobj->items.empty(); }

}  // namespace

FlexCellSquareV3::FlexCellSquareV3(const QString &reuseIdentifier) : FlexCell(reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, 46));
    contentView()->setFrame(bounds());
    picView_ = new ui::View(QRectF(0, 0, 320, 44));
    contentView()->addSubview(picView_);
}

FlexCellSquareV3::~FlexCellSquareV3() {
    // The carousel exists only once a banner block has been seen. It was given this cell as
    // datasource and delegate, so both links are cut while ads_ still exists.
    if (carousel_) {
        carousel_->cancelPerform();
        carousel_->setDatasource(nullptr);
        carousel_->setDelegate(nullptr);
    }
}

double FlexCellSquareV3::heightForData(const FlexRow &row) {
    const auto holder = holderOf(row);
    if (!holder)
        return 0;
    for (const SquareCategoryItem &block : holder->allItems)
        if (isBanner(block))
            return 46;
    return 0;
}

void FlexCellSquareV3::setData(const FlexRow &row) {
    const auto holder = holderOf(row);
    if (!holder)
        return;
    for (const SquareCategoryItem &block : holder->allItems) {
        // Made once, at the first banner block, and reused for later rows.
        if (isBanner(block) && !carousel_) {
            carousel_ = new ZMCycleScrollView(QRectF(0, 0, 320, 44));
            carousel_->setIsPageControlHidden(true);
            carousel_->setDelegate(this);
            carousel_->setDatasource(this);
            picView_->addSubview(carousel_);
        }
        // Must be replaced before reloadData, because numberOfPages and pageAtIndex read ads_.
        ads_ = block.rrobj ? block.rrobj->items : std::vector<RadioItem>();
        if (carousel_) {
            carousel_->reloadData();
            carousel_->setIsPageControlHidden(true);
        }
    }
}

ui::View *FlexCellSquareV3::pageAtIndex(int index) {
    auto *page = new ui::View(QRectF(0, 0, 320, 44));
    page->setBackgroundColor(Qt::transparent);
    auto *picture = new UIAsyncImageView(QRectF(0, 0, 320, 44));
    const ui::Image banner = ui::Image::named(QStringLiteral("mainpage_default_banner.jpg"));
    picture->setDefaultImage(banner);
    picture->setDefaultImage();
    // An index outside ads_ gives a page with just the default banner.
    if (index >= 0 && index < int(ads_.size()))
        loadPicture(picture, ads_[size_t(index)].image, banner);
    picture->setUserInteractionEnabled(false);
    page->addSubview(picture);
    return page;
}

void FlexCellSquareV3::didClickPage(ZMCycleScrollView *, int index) {
    appLog(QStringLiteral("index:~~~%1").arg(index));
    if (index < 0 || index >= int(ads_.size()))
        return;
    // Sends a copy of the item, so the event does not depend on ads_, which a later setData may
    // replace.
    send(FlexEvent{QStringLiteral("click"), QStringLiteral("radioitem"),
                   FlexCellData::make(std::make_shared<RadioItem>(ads_[size_t(index)]), QString(), 0)});
}
