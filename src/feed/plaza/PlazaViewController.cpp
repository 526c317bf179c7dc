/*
 * Shows a board as a sideways paging wall: an optional banner on the first page, then tiles two
 * across, with page dots over it. The cached board is drawn first, then the server is asked, and
 * asked again each time the page comes back. Both sources take the same path: splitBoard sorts the
 * board into banner and tile items, addImagesToScrollView matches the views to them and sets the
 * content width, and creteatePageControl derives the dots from that width. These three must run in
 * this order. Taps on banner and tiles share one handler, which tells them apart by customTag.
 */
#include "PlazaViewController.h"

#include "BoardLoading.h"
#include "Dispatch.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "RQPageControl.h"
#include "RadioRequestObj.h"
#include "Screen.h"
#include "ScreenCommon.h"
#include "ScrollView.h"
#include "Session.h"
#include "SquareV3.h"
#include "UIAsyncImageView.h"
#include "iVelum.h"

#include <QPointer>

#include <cmath>

namespace {

int kBoardContext = 0;   // the board request's observation token
constexpr int kBoardFinished = 3;
constexpr int kBoardFailed = 4;
// Tiles carry their index from 0 upwards, so a negative tag cannot be mistaken for one.
constexpr int kBannerTag = -1;

void styleTitle(ui::Label *label) {
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::white);
    label->setFont(ui::Font::systemFontOfSize(13));
    // An alpha of 0.75 * 255, cut to 191.
    label->setShadowColor(QColor(0, 0, 0, int(0.75 * 255)));
    label->setShadowOffset(QPointF(0, 1));
}

}  // namespace

PlazaViewController::PlazaViewController(QObject *parent) : KBaseViewController(parent) {}

PlazaViewController::~PlazaViewController() {
    // Stops a running request before the members it reports to are destroyed.
    if (m_square)
        m_square->cancelRequest();
    // The banner is ours while the board has no advertisements (it is off the scroll view then).
    if (adsImageView_ && !adsImageView_->superview())
        delete adsImageView_.data();
}

UIAsyncImageView *PlazaViewController::adsImageView() const { return adsImageView_; }

ui::Label *PlazaViewController::adsLabel() const { return adsLabel_; }

void PlazaViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    content_ = view();
    // Stays up while the cached board is drawn; it is taken down when the server request finishes
    // or fails.
    common::showActivityIndicator(this);
    m_square = std::make_unique<SquareV3>();
    // The three arrays run in step, one entry in each per tile, so they are emptied together
    // before a new scroll view is filled.
    frameArray_.clear();
    labelArray_.clear();
    playButtonArray_.clear();

    const bool tall = ui::Screen::mainScreen().currentModeSize() == QSizeF(640, 1136);
    IMAGE_WIDTH = 153;
    // Banner and tiles share one height, so the banner takes exactly the place of one row of
    // tiles.
    IMAGE_HEIGHT = ADSHEIGHT = tall ? 142.5 : 113.5;
    // Two tiles and the gap between them, 153 + 4 + 153, are as wide as the banner.
    ADS_WIDTH = 310;
    IMAGE_GAP = 4;
    IMAGE_GAP_H = 5;

    // The board pages sideways by its own width over the whole screen view.
    plazaScrollView_ = new ui::ScrollView(content_->bounds());
    plazaScrollView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    plazaScrollView_->setPagingEnabled(true);
    plazaScrollView_->setShowsHorizontalScrollIndicator(false);
    plazaScrollView_->setShowsVerticalScrollIndicator(false);
    plazaScrollView_->setBackgroundColor(Qt::transparent);
    // Needed for scrollViewDidEndDecelerating, which moves the page dots.
    plazaScrollView_->setDelegate(this);
    content_->addSubview(plazaScrollView_);
    setTitle(QStringLiteral("排名"));

    readFromCache();
}

void PlazaViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
    // On the first appearance the cache may not have been read yet; its callback then starts the
    // load itself. Later appearances load from here.
    if (hasReadCache_)
        getData();
}

void PlazaViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    if (m_square)
        m_square->cancelRequest();
}

void PlazaViewController::readFromCache() {
    QPointer<PlazaViewController> self(this);
    BoardLoading::readCached(kCacheSlot, this, [self](const fnd::Value &board) {
        // The view or the loader may be gone by the time the cache answers.
        if (!self || !self->isViewLoaded() || !self->m_square)
            return;
        if (board.isDictionary())
            self->m_square->fromDict(board);
        // Runs without a cached board as well: the lists are then empty, and the scroll view and
        // dots are set up for no pages.
        self->splitBoard();
        self->addImagesToScrollView();
        self->creteatePageControl();
        self->hasReadCache_ = true;
        // The load starts in a later turn of the main queue, after this callback has returned with
        // the cached board in place. The screen may be destroyed in between, so self is checked
        // again.
        fnd::mainAsync([self] {
            if (self)
                self->getData();
        });
    });
}

void PlazaViewController::getData() {
    if (isFastReload() || !m_square)
        return;
    QPointer<PlazaViewController> self(this);
    // The same loader is used for each load, with the address of kBoardContext as its fixed token.
    m_square->initWithObserverContext(this, &kBoardContext, [self](const fnd::KeyChange &change) {
        if (self)
            self->onStatus(int(change.newValue.toInt64()));
    });
    m_square->refreshWithSquare();
}

void PlazaViewController::onStatus(int status) {
    if (status == kBoardFinished) {
        // The fresh lists must be in place before the views are matched to them, and the content
        // width must be set before the dots are counted.
        splitBoard();
        Session::sharedSession()->setCacheObject(kCacheSlot, *m_square);
        addImagesToScrollView();
        creteatePageControl();
        common::hideActvityIndicator(this);
    } else if (status == kBoardFailed) {
        // The tiles already on screen stay; only the indicator goes and a notice appears.
        common::hideActvityIndicator(this);
        if (iVelum *toast = iVelum::makeText(BoardLoading::networkProblemText()))
            toast->show();
    }
}

void PlazaViewController::splitBoard() {
    // A new board replaces the old one whole: a kind it lacks is no longer shown.
    squareItems_.clear();
    adsArrayItems_.clear();
    for (const SquareCategoryItem &block : m_square->allItems) {
        // A block without a request object has no items to give and leaves the lists as they are.
        if (!block.rrobj)
            continue;
        // Lists are assigned, not joined: if a board holds two blocks of the same type, the later
        // one wins.
        if (block.type == 2)
            squareItems_ = block.rrobj->items;
        else if (block.type == 1)
            adsArrayItems_ = block.rrobj->items;
    }
}

UIAsyncImageView *PlazaViewController::makeTile() const {
    auto *tile = new UIAsyncImageView(QRectF(0, 0, IMAGE_WIDTH, IMAGE_HEIGHT));
    tile->setImageLoadStype(UIAsyncImageView::StyleCropMiddle);
    tile->setBackgroundColor(Qt::transparent);
    return tile;
}

ui::Label *PlazaViewController::makeTitle() const {
    auto *label = new ui::Label();
    styleTitle(label);
    return label;
}

void PlazaViewController::addImagesToScrollView() {
    if (!plazaScrollView_ || !content_)
        return;
    // Banner: the first advertisement only.
    if (!adsArrayItems_.empty()) {
        // The banner and its title are built once and kept for later boards; only picture, text
        // and target change below.
        if (!adsImageView_) {
            adsImageView_ = new UIAsyncImageView(QRectF(5, 5, ADS_WIDTH, ADSHEIGHT));
            adsImageView_->setCenter(QPointF(plazaScrollView_->width() / 2, ADSHEIGHT / 2 + 5));
            // On the 4-inch screen the picture keeps its own proportions.
            if (ui::Screen::mainScreen().currentModeSize() != QSizeF(640, 1136))
                adsImageView_->setImageLoadStype(UIAsyncImageView::StyleCropMiddle);
            adsImageView_->customTag = kBannerTag;
            adsLabel_ = makeTitle();
            adsImageView_->addSubview(adsLabel_);
        }
        // True for a new banner and for one that was taken off when an earlier board had no
        // advertisement.
        if (!adsImageView_->superview())
            plazaScrollView_->addSubview(adsImageView_);
        const RadioItem &ad = adsArrayItems_.front();
        adsImageView_->LoadImage(ad.image);
        // This method runs for every board, so the old target is removed first; a single tap thus
        // calls the handler once.
        adsImageView_->removeTarget(this, ui::ControlEventTouchUpInside);
        adsImageView_->addTarget(this, &PlazaViewController::onImageClickHeader, ui::ControlEventTouchUpInside);
        adsLabel_->setText(ad.title);
        // As wide as its text, kept inside the banner.
        const double textWidth = std::ceil(adsLabel_->font().sizeOfText(ad.title, QSizeF(1e6, 14), 1).width());
        // With a banner 310 wide the title gets at most 300, leaving 5 points free on each side.
        adsLabel_->setFrame(QRectF(5, adsImageView_->height() - 20, std::min(textWidth, adsImageView_->width() - 10), 14));
    } else if (adsImageView_ && adsImageView_->superview()) {
        // Taken off the scroll view but not deleted, so that a later board can put it back; until
        // then the destructor is responsible for it.
        adsImageView_->removeFromSuperview();
    }

    const int count = int(squareItems_.size());
    const bool banner = !adsArrayItems_.empty();
    // Tiles move when their number changes, and also when the banner comes or goes above them.
    if (frameArray_.size() != count || count == 0 || banner != layoutHasBanner_) {
        // Surplus tiles go from the end, with title and play picture, so that index i still means
        // the same tile in all three arrays.
        while (frameArray_.size() > count) {
            frameArray_.takeLast()->removeFromSuperviewAndDelete();
            labelArray_.takeLast()->removeFromSuperviewAndDelete();
            playButtonArray_.takeLast()->removeFromSuperviewAndDelete();
        }
        while (frameArray_.size() < count) {
            UIAsyncImageView *tile = makeTile();
            auto *play = new ui::ImageView(QRectF(0, 0, 40, 40));
            play->setImage(ui::Image::named(QStringLiteral("plaza_playback")));
            ui::Label *title = makeTitle();
            // The tile is added before its play picture and title, so that they lie on top of it.
            plazaScrollView_->addSubview(tile);
            plazaScrollView_->addSubview(play);
            plazaScrollView_->addSubview(title);
            frameArray_.append(tile);
            playButtonArray_.append(play);
            labelArray_.append(title);
        }
        if (banner)
            PageCount = count <= 4 ? 1 : int(std::ceil((count - 4) / 6.0)) + 1;
        else
            PageCount = int(std::ceil(count / 6.0));
        // Goes through all tiles, not just the new ones, since a banner that comes or goes shifts
        // every tile.
        placeTiles();
        layoutHasBanner_ = banner;
        plazaScrollView_->setContentSize(QSizeF(PageCount * plazaScrollView_->width(), plazaScrollView_->height()));
    }
    // Runs even when the layout is unchanged, because a board with the same number of items can
    // still hold other pictures and titles.
    for (int i = 0; i < count; ++i) {
        UIAsyncImageView *tile = frameArray_[i];
        const RadioItem &item = squareItems_[size_t(i)];
        tile->customTag = i;
        tile->LoadImage(item.image);
        tile->removeTarget(this, ui::ControlEventTouchUpInside);
        tile->addTarget(this, &PlazaViewController::onImageClickHeader, ui::ControlEventTouchUpInside);
        labelArray_[i]->setText(item.title);
    }
}

void PlazaViewController::placeTiles() {
    const bool banner = !adsArrayItems_.empty();
    const double W = content_->width(), S = plazaScrollView_->width(), H = IMAGE_HEIGHT, G = IMAGE_GAP_H;
    // k is the place within the page: k / 2 gives the row and k % 2 the column.
    for (int i = 0; i < frameArray_.size(); ++i) {
        int page = 0, k = 0;
        double y = 0;
        if (banner && i < 4) {
            k = i;
            // The added 1 leaves the top row to the banner: tiles 0 and 1 stand in the second row,
            // 2 and 3 in the third.
            y = 5 + (k / 2 + 1) * (H + G) + H / 2;
        } else if (banner) {
            // The 4 tiles of the first page are counted off first: tile 10 gives page (10 - 4) / 6
            // + 1 = 2 and k = 0, the top left place.
            page = (i - 4) / 6 + 1;
            k = (i - 4) % 6;
            y = 5 + (k / 2) * (H + G) + H / 2;
        } else {
            page = i / 6;
            k = i % 6;
            // Half the gap is included here, so without a banner the rows stand 2.5 points lower
            // than on the pages above.
            y = 5 + (k / 2) * (H + G) + (H + G) / 2;
        }
        const double half = (IMAGE_WIDTH + IMAGE_GAP) / 2;
        // The centres lie half a tile and half a gap to either side of the middle, which leaves
        // IMAGE_GAP between the columns. Each page adds the scroll view's width.
        const double x = W / 2 + (k % 2 == 0 ? -half : half) + page * S;
        UIAsyncImageView *tile = frameArray_[i];
        // The size is set first, then the centre moves the tile; title and play picture are placed
        // from the resulting frame.
        tile->setFrame(QRectF(0, 0, IMAGE_WIDTH, IMAGE_HEIGHT));
        tile->setCenter(QPointF(x, y));
        const QRectF f = tile->frame();
        labelArray_[i]->setFrame(QRectF(f.x() + 5, f.y() + f.height() - 20, f.width(), 14));
        // 108 + 40 ends 5 points before the right edge of a tile 153 wide, and 46 - 40 leaves 6
        // points below.
        playButtonArray_[i]->setFrame(QRectF(f.x() + 108, f.y() + f.height() - 46, 40, 40));
    }
}

void PlazaViewController::creteatePageControl() {
    // The width check also guards the division below.
    if (!plazaScrollView_ || !content_ || content_->width() <= 0)
        return;
    // A content width of 960 on a view 320 wide gives 3 dots.
    const int pages = int(plazaScrollView_->contentSize().width() / content_->width());
    if (!m_pageControl) {
        m_pageControl = new RQPageControl();
        m_pageControl->setIndicatorDiameter(6);
        m_pageControl->setIndicatorSpace(15);
        // With the display deferred, a change of page shows only after updateCurrentPageDisplay,
        // so each change here is followed by that call.
        m_pageControl->setDefersCurrentPageDisplay(true);
        m_pageControl->setNumberOfPages(pages);
        m_pageControl->setCurrentPage(0);
        content_->addSubview(m_pageControl);
    } else {
        m_pageControl->setNumberOfPages(pages);
        // A new board keeps the page the user is on instead of jumping back to the first.
        m_pageControl->setCurrentPage(m_pageControl->currentPage());
    }
    // The dots' width follows their count: centre them again.
    m_pageControl->setCenter(QPointF(content_->bounds().center().x(), content_->bounds().height() - 53));
    m_pageControl->updateCurrentPageDisplay();
}

void PlazaViewController::scrollViewDidEndDecelerating(ui::ScrollView *scrollView) {
    if (!m_pageControl || scrollView->width() <= 0)
        return;
    // Called when the scroll has come to rest: an offset of 640 at a width of 320 is page 2,
    // counted from 0.
    m_pageControl->setCurrentPage(int(std::floor(scrollView->contentOffset().x() / scrollView->width())));
    m_pageControl->updateCurrentPageDisplay();
}

void PlazaViewController::onImageClickHeader(ui::Control *view) {
    auto *tile = qobject_cast<UIAsyncImageView *>(view);
    if (!tile)
        return;
    const int index = tile->customTag;
    if (index == kBannerTag) {
        // Looks up the item at the time of the tap, so the lists are checked again before use, for
        // the banner here and for a tile's index below.
        if (!adsArrayItems_.empty())
            pushRadioItemView(adsArrayItems_.front());
    } else if (index >= 0 && index < int(squareItems_.size())) {
        pushRadioItemView(squareItems_[size_t(index)]);
    }
}
