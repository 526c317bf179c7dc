#include "DareVizozuViewController.h"

#include "AppLog.h"
#include "Button.h"
#include "Channel.h"
#include "DianGeTableView.h"
#include "Dispatch.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KSongTableView.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "RadioRequestObj.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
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
int kDownloadContext, kUploadContext;

constexpr double kTopHeight = 80;
}  // namespace

DareVizozuViewController::DareVizozuViewController(QObject *parent)
    : KBaseViewController(parent), board_(this, kBoardCacheSlot, false) {}

DareVizozuViewController::~DareVizozuViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    SongQueue::shared().removeDownloadObserver(this);
    SongQueue::shared().removeUploadObserver(this);
}

void DareVizozuViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    buildViews();
    createCustomSegmentView();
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

    searchButton_ = new ui::Button(QRectF(10, 44, w - 86, 30));
    searchButton_->setTitle(QStringLiteral("搜索歌曲或歌手"));
    searchButton_->setTitleColor(QColor(150, 150, 150));
    searchButton_->setFont(ui::Font::systemFontOfSize(14));
    searchButton_->setImage(ui::Image::named(QStringLiteral("FindFriends_searchIcon")));
    searchButton_->setBackgroundColor(Qt::white);
    searchButton_->layer()->setCornerRadius(4);
    searchButton_->layer()->setBorderWidth(0.5);
    searchButton_->layer()->setBorderColor(QColor(192, 194, 207));
    searchButton_->setAutoresizingMask(ui::FlexibleWidth);
    QPointer<DareVizozuViewController> self(this);
    searchButton_->addTarget(this, [self](ui::Control *) {
        if (self)
            self->searchSongs();
    }, ui::ControlEventTouchUpInside);
    view()->addSubview(searchButton_);

    ipodButton_ = new ui::Button(QRectF(w - 70, 44, 60, 30));
    ipodButton_->setTitle(StudioText::localized(QStringLiteral("SongsInMyPhone")));
    ipodButton_->setTitleColor(QColor(50, 49, 49));
    ipodButton_->setFont(ui::Font::systemFontOfSize(13));
    ipodButton_->setBackgroundColor(Qt::white);
    ipodButton_->layer()->setCornerRadius(4);
    ipodButton_->setAutoresizingMask(ui::FlexibleLeftMargin);
    ipodButton_->addTarget(this, [self](ui::Control *) {
        if (self)
            self->onIpodSongClick();
    }, ui::ControlEventTouchUpInside);
    view()->addSubview(ipodButton_);

    const QRectF listFrame(0, kTopHeight, w, h - kTopHeight);
    boardContainer_ = new ui::View(listFrame);
    boardContainer_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view()->addSubview(boardContainer_);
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
    m_selectedTableView = songList(2);
    m_sungTableView = songList(4);

    m_blankView = new ui::View(QRectF(0, kTopHeight + 100, w, 60));
    m_blankView->setAutoresizingMask(ui::FlexibleWidth);
    m_blankView->setUserInteractionEnabled(false);
    m_blankLabel = new ui::Label(m_blankView->bounds());
    m_blankLabel->setFont(ui::Font::systemFontOfSize(15));
    m_blankLabel->setTextColor(QColor(150, 150, 150));
    m_blankLabel->setBackgroundColor(Qt::transparent);
    m_blankLabel->setTextAlignment(ui::TextAlignment::Center);
    m_blankView->addSubview(m_blankLabel);
    m_blankView->setHidden(true);
    view()->addSubview(m_blankView);

    auto *title = new ui::Label(QRectF(0, 0, 160, 44));
    title->setText(StudioText::localized(QStringLiteral("song")));
    title->setFont(ui::Font::boldSystemFontOfSize(18));
    title->setTextColor(QColor(50, 49, 49));
    title->setBackgroundColor(Qt::transparent);
    title->setTextAlignment(ui::TextAlignment::Center);
    titleView = title;
}

void DareVizozuViewController::createCustomSegmentView() {
    const QList<KUISegment> items = SongBoardFill::segments({QStringLiteral("点歌"), QStringLiteral("已点"), QStringLiteral("作品")});
    m_segControlView->setItems(items);
    m_segControlView->setup();
    m_segControlView->setName(QStringLiteral("DareVizozuViewController"));
    m_segControlView->setDelegate(this);
    m_segControlView->setSelectedSegmentIndex(0);
    QPointer<DareVizozuViewController> self(this);
    fnd::NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("notif_new_download"));
    fnd::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("notif_new_download"),
                                                         [self](const fnd::Notification &) {
                                                             // Posted from the download's thread of origin:
                                                             // the badge is drawn on the main thread.
                                                             fnd::mainAsync([self] {
                                                                 if (self && self->isViewLoaded())
                                                                     self->setBadge();
                                                             });
                                                         });
}

void DareVizozuViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
    // A view built again (after a memory warning) has an empty board, however soon it returns.
    if (!isFastReload() || !board_.shown())
        readFromCache();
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
    SongQueue::shared().removeDownloadObserver(this);
    SongQueue::shared().addDownloadObserver(this, [](const fnd::KeyChange &) {
        // The picked rows follow their downloads through their own listeners.
        appLog(QStringLiteral("DareVizozuViewController KVO download"));
    }, &kDownloadContext);
    SongQueue::shared().removeUploadObserver(this);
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
    if (isViewLoaded())
        return;
    // The view went: lists, tabs and the songs channel are built again when it loads next.
    fnd::NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("notif_new_download"));
    board_.forgetView();
}

void DareVizozuViewController::readFromCache() { board_.readFromCache(); }

void DareVizozuViewController::refreshCategory() { board_.refreshCategory(); }

void DareVizozuViewController::fillDatas() { board_.fillDatas(); }

bool DareVizozuViewController::needMore(ui::TableView *table) { return board_.needMore(table); }

void DareVizozuViewController::doMore(ui::TableView *table) { board_.doMore(table); }

void DareVizozuViewController::onSegmentClick(KUISegmentControlView *control) {
    const int index = SongBoardFill::tabChosen(*control);
    if (m_blankView)
        m_blankView->setHidden(true);
    showTab(index);
    showBlankView(index);
}

void DareVizozuViewController::showTab(int index) {
    if (!boardContainer_ || !m_selectedTableView || !m_sungTableView || !m_categoryTableView)
        return;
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
    KSongTableView *list = which == 1 ? m_selectedTableView.data() : which == 2 ? m_sungTableView.data() : nullptr;
    if (!list || !m_blankView || !m_blankLabel)
        return;
    if (!list->tableDataSource().isEmpty()) {
        m_blankView->setHidden(true);
        return;
    }
    m_blankLabel->setText(which == 1 ? QStringLiteral("你还没有点任何歌曲哦~") : QStringLiteral("你还没有演唱任何歌曲哦~"));
    m_blankView->setHidden(false);
    view()->bringSubviewToFront(m_blankView);
}

void DareVizozuViewController::setBadge() {
    if (!m_segControlView)
        return;
    const int count = SongQueue::shared().downloadNotif();
    if (count > 0)
        m_segControlView->setBadge(1, QString::number(count));
    else
        m_segControlView->cleanBadge(1);
}

void DareVizozuViewController::searchSongs() {
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("SongSearchViewController"),
                                                        fnd::Value{{"nib", QString("SongSearchViewController")}});
    KBaseViewController::lastPushed = screen;
    common::pushController(this, screen, AnimationInfo(fnd::Value{{"type", QString("1")}}));
}

void DareVizozuViewController::onIpodSongClick() {
    showLocalMusicView();
}

// ---- parts, for tests and owners ----

KUISegmentControlView *DareVizozuViewController::segControlView() const { return m_segControlView; }
KSongTableView *DareVizozuViewController::selectedTableView() const { return m_selectedTableView; }
KSongTableView *DareVizozuViewController::sungTableView() const { return m_sungTableView; }
DianGeTableView *DareVizozuViewController::categoryTableView() const { return m_categoryTableView; }
ui::View *DareVizozuViewController::boardContainer() const { return boardContainer_; }
ui::View *DareVizozuViewController::blankView() const { return m_blankView; }
ui::Label *DareVizozuViewController::blankLabel() const { return m_blankLabel; }
ui::Button *DareVizozuViewController::searchButton() const { return searchButton_; }
ui::Button *DareVizozuViewController::ipodButton() const { return ipodButton_; }
