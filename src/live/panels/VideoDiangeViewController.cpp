#include "VideoDiangeViewController.h"

#include "Button.h"
#include "Channel.h"
#include "DianGeTableView.h"
#include "Dispatch.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KSongTableView.h"
#include "Label.h"
#include "LivePanels.h"
#include "NotificationCenter.h"
#include "PanelTitleBar.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SongBoardFill.h"
#include "SongQueue.h"
#include "SquareV3.h"
#include "StudioText.h"
#include "iVelum.h"

namespace {
int kDownloadContext;
constexpr double kSearchRow = 40;
}  // namespace

VideoDiangeViewController::VideoDiangeViewController(QObject *parent)
    : KBaseViewController(parent), board_(this, kBoardCacheSlot, true) {}

VideoDiangeViewController::~VideoDiangeViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    SongQueue::shared().removeDownloadObserver(this);
}

void VideoDiangeViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("VideoDiangeViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new VideoDiangeViewController;
        screen->setCurrentRoom(LivePanels::roomOf(setup));
        return screen;
    });
}

void VideoDiangeViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    buildViews();
    createCustomSegmentView();
    board_.forgetShown();
}

void VideoDiangeViewController::buildViews() {
    ui::View *content = view();
    const double w = content->bounds().width() > 0 ? content->bounds().width() : 320;
    const double h = content->bounds().height();
    QPointer<VideoDiangeViewController> self(this);
    auto *bar = new PanelTitleBar(w, QString());
    bar->leftButton()->addTarget(this, [self](ui::Control *) { if (self) self->back(); }, ui::ControlEventTouchUpInside);
    content->addSubview(bar);
    m_segControlView = new KUISegmentControlView(QRectF(70, 6, w - 140, 32));
    bar->addSubview(m_segControlView);

    // The search row: the song search and the music folder.
    const double top = PanelTitleBar::kHeight;
    auto *search = new ui::Button(QRectF(10, top + 5, w - 86, 30));
    search->setTitle(QStringLiteral("搜索歌曲或歌手"));
    search->setTitleColor(QColor(150, 150, 150));
    search->setFont(ui::Font::systemFontOfSize(14));
    search->setImage(ui::Image::named(QStringLiteral("FindFriends_searchIcon")));
    search->setBackgroundColor(Qt::white);
    search->layer()->setCornerRadius(4);
    search->setAutoresizingMask(ui::FlexibleWidth);
    search->addTarget(this, [self](ui::Control *) { if (self) self->searchSongs(); }, ui::ControlEventTouchUpInside);
    content->addSubview(search);
    auto *ipod = new ui::Button(QRectF(w - 70, top + 5, 60, 30));
    ipod->setTitle(StudioText::localized(QStringLiteral("SongsInMyPhone")));
    ipod->setTitleColor(QColor(50, 49, 49));
    ipod->setFont(ui::Font::systemFontOfSize(13));
    ipod->setBackgroundColor(Qt::white);
    ipod->layer()->setCornerRadius(4);
    ipod->setAutoresizingMask(ui::FlexibleLeftMargin);
    ipod->addTarget(this, [self](ui::Control *) { if (self) self->onIpodSongClick(); }, ui::ControlEventTouchUpInside);
    content->addSubview(ipod);

    const QString rid = room_ ? room_->rid : QString();
    const QRectF listFrame(0, top + kSearchRow, w, h - top - kSearchRow);
    m_selectedTableView = new KSongTableView(listFrame);
    m_selectedTableView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_selectedTableView->setNeedEdit(false);
    m_selectedTableView->setType(2);
    m_selectedTableView->setKdelegate(this);
    m_selectedTableView->setHiddenTabBar(true);
    m_selectedTableView->setRoomID(rid);
    m_selectedTableView->setTableDataSource(SongQueue::shared().downloadQueue());
    m_selectedTableView->setHidden(true);
    content->addSubview(m_selectedTableView);

    boardContainer_ = new ui::View(listFrame);
    boardContainer_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    content->addSubview(boardContainer_);
    m_categoryTableView = new DianGeTableView(boardContainer_->bounds());
    m_categoryTableView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_categoryTableView->setType(1);
    m_categoryTableView->setKdelegate(this);
    m_categoryTableView->setHiddenTabBar(true);
    m_categoryTableView->setRoomID(rid);
    board_.setTable(m_categoryTableView);
    boardContainer_->addSubview(m_categoryTableView);

    m_blankView = new ui::View(QRectF(0, listFrame.top() + 100, w, 60));
    m_blankView->setAutoresizingMask(ui::FlexibleWidth);
    m_blankView->setUserInteractionEnabled(false);
    m_blankLabel = new ui::Label(m_blankView->bounds());
    m_blankLabel->setFont(ui::Font::systemFontOfSize(15));
    m_blankLabel->setTextColor(QColor(150, 150, 150));
    m_blankLabel->setBackgroundColor(Qt::transparent);
    m_blankLabel->setTextAlignment(ui::TextAlignment::Center);
    m_blankView->addSubview(m_blankLabel);
    m_blankView->setHidden(true);
    content->addSubview(m_blankView);
}

void VideoDiangeViewController::createCustomSegmentView() {
    m_segControlView->setItems(SongBoardFill::segments({QStringLiteral("点歌"), QStringLiteral("已点")}));
    m_segControlView->setup();
    m_segControlView->setName(QStringLiteral("VideoDiangeViewController"));
    m_segControlView->setSelectedSegmentIndex(0);
    m_segControlView->setDelegate(this);
    QPointer<VideoDiangeViewController> self(this);
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.removeObserver(this, QStringLiteral("notif_new_download"));
    center.addObserver(this, QStringLiteral("notif_new_download"), [self](const fnd::Notification &) {
        // Posted on the download's own thread: the badge is drawn on the main thread.
        fnd::mainAsync([self] {
            if (self && self->isViewLoaded())
                self->setBadge();
        });
    });
}

void VideoDiangeViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, true);
    common::hideTabBar(this, true);
    // A view built again (after a memory warning) has an empty board, however soon it returns.
    if (!isFastReload() || !board_.shown())
        readFromCache();
    if (m_selectedTableView) {
        m_selectedTableView->setTableDataSource(SongQueue::shared().downloadQueue());
        m_selectedTableView->reloadData();
    }
    setBadge();
    SongQueue::shared().removeDownloadObserver(this);
    QPointer<VideoDiangeViewController> self(this);
    SongQueue::shared().addDownloadObserver(this, [self](const fnd::KeyChange &) {
        if (self && self->m_selectedTableView && !self->m_selectedTableView->isHidden())
            self->m_selectedTableView->updateProgress();
    }, &kDownloadContext);
}

void VideoDiangeViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    board_.cancel();
    SongQueue::shared().removeDownloadObserver(this);
    common::hideActvityIndicator(this);
}

void VideoDiangeViewController::didReceiveMemoryWarning() {
    KBaseViewController::didReceiveMemoryWarning();
    if (isViewLoaded())
        return;
    fnd::NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("notif_new_download"));
    board_.forgetView(true);
}

void VideoDiangeViewController::readFromCache() { board_.readFromCache(); }

void VideoDiangeViewController::refreshCategory() { board_.refreshCategory(); }

void VideoDiangeViewController::fillDatas() { board_.fillDatas(); }

bool VideoDiangeViewController::needMore(ui::TableView *table) { return board_.needMore(table); }

void VideoDiangeViewController::doMore(ui::TableView *table) { board_.doMore(table); }

void VideoDiangeViewController::onSegmentClick(KUISegmentControlView *control) {
    const int index = SongBoardFill::tabChosen(*control);
    if (!m_blankView || !boardContainer_ || !m_selectedTableView || !m_categoryTableView)
        return;
    m_blankView->setHidden(true);
    boardContainer_->setHidden(index != 0);
    m_selectedTableView->setHidden(index != 1);
    if (index == 0) {
        m_categoryTableView->reloadData();
        return;
    }
    m_selectedTableView->setTableDataSource(SongQueue::shared().downloadQueue());
    m_selectedTableView->reloadData();
    showBlankView(1);
}

void VideoDiangeViewController::showBlankView(int which) {
    if (which != 1 || !m_selectedTableView || !m_blankView || !m_blankLabel || m_selectedTableView->isHidden())
        return;
    if (!m_selectedTableView->tableDataSource().isEmpty()) {
        m_blankView->setHidden(true);
        return;
    }
    m_blankLabel->setText(QStringLiteral("你还没有点任何歌曲哦~"));
    m_blankView->setHidden(false);
    view()->bringSubviewToFront(m_blankView);
}

void VideoDiangeViewController::setBadge() {
    if (!m_segControlView)
        return;
    const int count = SongQueue::shared().downloadNotif();
    if (count > 0)
        m_segControlView->setBadge(1, QString::number(count));
    else
        m_segControlView->cleanBadge(1);
}

void VideoDiangeViewController::searchSongs() {
    fnd::Value setup{{"nib", QString("SongSearchViewController")}};
    setup.set("roomID", room_ ? room_->rid : QString());
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("SongSearchViewController"), setup);
    KBaseViewController::lastPushed = screen;
    common::pushController(this, screen, AnimationInfo(fnd::Value{{"type", QString("1")}}));
}

void VideoDiangeViewController::onIpodSongClick() { showLocalMusicView(); }

void VideoDiangeViewController::back() { common::popView(this); }

// ---- parts, for tests and owners ----

KUISegmentControlView *VideoDiangeViewController::segControlView() const { return m_segControlView; }
DianGeTableView *VideoDiangeViewController::categoryTableView() const { return m_categoryTableView; }
KSongTableView *VideoDiangeViewController::selectedTableView() const { return m_selectedTableView; }
ui::View *VideoDiangeViewController::blankView() const { return m_blankView; }
ui::Label *VideoDiangeViewController::blankLabel() const { return m_blankLabel; }
