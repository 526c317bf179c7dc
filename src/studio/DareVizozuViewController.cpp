/*
 * Runs a screen of three lists behind a segment bar: the request board, the download queue and the
 * upload queue. viewDidLoad builds the views; viewWillAppear then fills the board from its cache,
 * refreshes a visible queue list and registers the queue observers that viewWillDisappear drops. A
 * segment click goes through showTab, which swaps and refreshes the lists, and then through
 * showBlankView. Board loading is left to board_, and the search row, badge and blank notice to
 * frame_, so several methods here just forward.
 */
#include "DareVizozuViewController.h"

#include "AppLog.h"
#include "Channel.h"
#include "DianGeTableView.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KSongTableView.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "RadioRequestObj.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SessionProfile.h"
#include "Song.h"
#include "SongContext.h"
#include "SongBoardFill.h"
#include "SongQueue.h"
#include "SquareV3.h"
#include "StudioText.h"
#include "UserDefaults.h"
#include "iVelum.h"


namespace {
// The addresses of these two, not their values, are used: they are the contexts that tell the
// download registration from the upload one.
int kDownloadContext, kUploadContext;

// The segment bar ends at 6 + 32 = 38 and the search row is built from 44, so the lists begin at
// 80 and take the remaining height.
constexpr double kTopHeight = 80;
}  // namespace

DareVizozuViewController::DareVizozuViewController(QObject *parent)
    : KBaseViewController(parent), board_(this, kBoardCacheSlot, false), frame_(this) {}

// Observers are dropped here as well as in viewWillDisappear, which covers a screen destroyed
// without disappearing first; the shared queue would otherwise keep callbacks for a dead object.
DareVizozuViewController::~DareVizozuViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    SongQueue::shared().removeDownloadObserver(this);
    SongQueue::shared().removeUploadObserver(this);
}

void DareVizozuViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    buildViews();
    createCustomSegmentView();
    // The table just built is empty, so the board must count as not shown; viewWillAppear then
    // reads the cache even on a fast reload.
    board_.forgetShown();
    fnd::UserDefaults::standard().setInteger(0, QStringLiteral("isLivingVC"));
}

void DareVizozuViewController::buildViews() {
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    titleBackImage = new ui::ImageView(QRectF(0, 0, w, kTopHeight));
    titleBackImage->setImage(ui::Image::named(QStringLiteral("nav_bg")).stretchable(1, 28));
    titleBackImage->setContentMode(ui::ContentMode::ScaleToFill);
    titleBackImage->setAutoresizingMask(ui::FlexibleWidth);
    view()->addSubview(titleBackImage);

    m_segControlView = new KUISegmentControlView(QRectF(10, 6, w - 20, 32));
    m_segControlView->setAutoresizingMask(ui::FlexibleWidth);
    view()->addSubview(m_segControlView);

    // The button callbacks check this guarded pointer, so a call that comes after the screen is
    // gone does nothing.
    QPointer<DareVizozuViewController> self(this);
    frame_.buildSearchRow(view(), 44, w, true, [self] { if (self) self->searchSongs(); },
                          [self] { if (self) self->onIpodSongClick(); });

    const QRectF listFrame(0, kTopHeight, w, h - kTopHeight);
    boardContainer_ = new ui::View(listFrame);
    boardContainer_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view()->addSubview(boardContainer_);
    // Uses the container's bounds, which start at 0; listFrame would push the table down by
    // another 80.
    m_categoryTableView = new DianGeTableView(boardContainer_->bounds());
    m_categoryTableView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_categoryTableView->setKdelegate(this);
    m_categoryTableView->setType(1);
    board_.setTable(m_categoryTableView);
    boardContainer_->addSubview(m_categoryTableView);

    // The picked (2) and works (4) lists: rows deletable, hidden until their tab is chosen.
    auto songList = [&](int type) {
        auto *list = new KSongTableView(listFrame);
        list->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        list->setNeedEdit(true);
        list->setType(type);
        list->setKdelegate(this);
        list->setHidden(true);
        view()->addSubview(list);
        return list;
    };
    // Both lists cover the same area as the board container, and showTab decides which of the
    // three is visible.
    m_selectedTableView = songList(2);
    m_sungTableView = songList(4);

    // Built after the lists, since later subviews are drawn over earlier ones; its top is given as
    // 80 + 100 = 180.
    frame_.buildBlankView(view(), kTopHeight + 100, w);

    auto *title = new ui::Label(QRectF(0, 0, 160, 44));
    title->setText(StudioText::localized(QStringLiteral("song")));
    title->setFont(ui::Font::boldSystemFontOfSize(18));
    title->setTextColor(QColor(50, 49, 49));
    title->setBackgroundColor(Qt::transparent);
    title->setTextAlignment(ui::TextAlignment::Center);
    // Not added to the view here: viewWillAppear puts it in the navigation bar.
    titleView = title;
}

void DareVizozuViewController::createCustomSegmentView() {
    // The order of these titles fixes the tab indices that showTab and showBlankView test: 0
    // board, 1 picked, 2 works.
    const QList<KUISegment> items = SongBoardFill::segments({QStringLiteral("点歌"), QStringLiteral("已点"), QStringLiteral("作品")});
    m_segControlView->setItems(items);
    m_segControlView->setup();
    m_segControlView->setName(QStringLiteral("DareVizozuViewController"));
    m_segControlView->setDelegate(this);
    m_segControlView->setSelectedSegmentIndex(0);
    frame_.setSegments(m_segControlView);
    frame_.observeNewDownloads();
}

void DareVizozuViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
    // A view built again (after a memory warning) has an empty board, however soon it returns.
    if (!isFastReload() || !board_.shown())
        readFromCache();
    // A hidden list is skipped, because showTab gives it the current queue when its tab is chosen.
    if (m_selectedTableView && !m_selectedTableView->isHidden()) {
        m_selectedTableView->setTableDataSource(SongQueue::shared().downloadQueue());
        m_selectedTableView->reloadData();
    }
    if (m_sungTableView && !m_sungTableView->isHidden()) {
        m_sungTableView->setTableDataSource(SongQueue::shared().uploadQueue());
        m_sungTableView->reloadData();
    }
    setBadge();
    QPointer<DareVizozuViewController> self(this);
    // Removing before adding keeps a single registration when the screen appears again without a
    // disappearance in between.
    SongQueue::shared().removeDownloadObserver(this);
    SongQueue::shared().addDownloadObserver(this, [](const fnd::KeyChange &) {
        // The picked rows follow their downloads through their own listeners.
        appLog(QStringLiteral("DareVizozuViewController KVO download"));
    }, &kDownloadContext);
    SongQueue::shared().removeUploadObserver(this);
    // The works rows have their progress updated from here, whereas the download callback above
    // just logs.
    SongQueue::shared().addUploadObserver(this, [self](const fnd::KeyChange &) {
        appLog(QStringLiteral("DareVizozuViewController KVO upload"));
        if (self && self->m_sungTableView)
            self->m_sungTableView->updateProgress();
    }, &kUploadContext);
    common::setNavBarTitle(this, titleView);
}

void DareVizozuViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    board_.category()->cancelRequest();
    SongQueue::shared().removeDownloadObserver(this);
    SongQueue::shared().removeUploadObserver(this);
}

void DareVizozuViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    board_.cancel();
}

void DareVizozuViewController::didReceiveMemoryWarning() {
    KBaseViewController::didReceiveMemoryWarning();
    // A view that is still loaded keeps its contents; the cleanup below is for one that is gone
    // after the base class has handled the warning.
    if (isViewLoaded())
        return;
    // The view went: lists, tabs and the songs channel are built again when it loads next.
    frame_.stopObservingNewDownloads();
    board_.forgetView();
}

void DareVizozuViewController::readFromCache() { board_.readFromCache(); }

void DareVizozuViewController::refreshCategory() { board_.refreshCategory(); }

void DareVizozuViewController::fillDatas() { board_.fillDatas(); }

bool DareVizozuViewController::needMore(ui::TableView *table) { return board_.needMore(table); }

void DareVizozuViewController::doMore(ui::TableView *table) { board_.doMore(table); }

void DareVizozuViewController::onSegmentClick(KUISegmentControlView *control) {
    const int index = SongBoardFill::tabChosen(*control);
    // The notice is hidden first and decided anew for the chosen tab, so one left by the previous
    // tab does not linger.
    frame_.hideBlank();
    showTab(index);
    showBlankView(index);
}

void DareVizozuViewController::showTab(int index) {
    // The guarded pointers are null before the view is built and after it is unloaded; a tab
    // change at such a time is ignored.
    if (!boardContainer_ || !m_selectedTableView || !m_sungTableView || !m_categoryTableView)
        return;
    // For index 0 to 2 exactly one list is shown; another index hides all three and loads nothing.
    boardContainer_->setHidden(index != 0);
    m_selectedTableView->setHidden(index != 1);
    m_sungTableView->setHidden(index != 2);
    if (index == 0) {
        m_categoryTableView->reloadData();
    } else if (index == 1) {
        m_selectedTableView->setTableDataSource(SongQueue::shared().downloadQueue());
        m_selectedTableView->reloadData();
    } else if (index == 2) {
        m_sungTableView->setTableDataSource(SongQueue::shared().uploadQueue());
        m_sungTableView->reloadData();
    }
}

void DareVizozuViewController::showBlankView(int which) {
    // The board tab has no list of this type, so index 0 passes null, and showBlankFor has to
    // accept that because onSegmentClick calls this for the board too.
    KSongTableView *list = which == 1 ? m_selectedTableView.data() : which == 2 ? m_sungTableView.data() : nullptr;
    frame_.showBlankFor(list, which == 1 ? QStringLiteral("你还没有点任何歌曲哦~") : QStringLiteral("你还没有演唱任何歌曲哦~"));
}

void DareVizozuViewController::setBadge() { frame_.setBadge(); }

void DareVizozuViewController::searchSongs() { frame_.pushSearch(std::nullopt); }

void DareVizozuViewController::onIpodSongClick() {
    showLocalMusicView();
}

// ---- parts, for tests and owners ----

KUISegmentControlView *DareVizozuViewController::segControlView() const { return m_segControlView; }
KSongTableView *DareVizozuViewController::selectedTableView() const { return m_selectedTableView; }
KSongTableView *DareVizozuViewController::sungTableView() const { return m_sungTableView; }
DianGeTableView *DareVizozuViewController::categoryTableView() const { return m_categoryTableView; }
ui::View *DareVizozuViewController::boardContainer() const { return boardContainer_; }
ui::View *DareVizozuViewController::blankView() const { return frame_.blankView(); }
ui::Label *DareVizozuViewController::blankLabel() const { return frame_.blankLabel(); }
ui::Button *DareVizozuViewController::searchButton() const { return frame_.searchButton(); }
ui::Button *DareVizozuViewController::ipodButton() const { return frame_.ipodButton(); }
