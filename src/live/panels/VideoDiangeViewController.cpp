/*
 * Shows a song screen with two tabs: a board of songs to pick and the list of songs already
 * picked. The screen builds the views and answers their delegate calls, while board_ handles the
 * board's cached data and paging, and frame_ the search row, badge and blank view. The picked list
 * reads straight from the shared SongQueue, whose progress is observed between appearing and
 * disappearing. viewDidLoad builds the tables before the segments are set up, and each appearance
 * then fills or refreshes them.
 */
#include "VideoDiangeViewController.h"

#include "Button.h"
#include "Channel.h"
#include "DianGeTableView.h"
#include "KSongTableView.h"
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
#include "iVelum.h"

namespace {
// Just its address is used, as the context that goes with this screen's download observer.
int kDownloadContext;
// Height kept for the search row between the title bar and the lists.
constexpr double kSearchRow = 40;
}  // namespace

VideoDiangeViewController::VideoDiangeViewController(QObject *parent)
    : KBaseViewController(parent), board_(this, kBoardCacheSlot, true), frame_(this) {}

// The notification centre and the song queue are shared and outlive the screen, so both
// registrations must end here, even if viewWillDisappear has not run.
VideoDiangeViewController::~VideoDiangeViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    SongQueue::shared().removeDownloadObserver(this);
}

// The room is set before the screen is handed out, because buildViews copies the room's id into
// both tables.
void VideoDiangeViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("VideoDiangeViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new VideoDiangeViewController;
        screen->setCurrentRoom(LivePanels::roomOf(setup));
        return screen;
    });
}

// buildViews must come first: it creates the segment control that createCustomSegmentView fills.
// Forgetting what was shown makes the next viewWillAppear read the cache into the new table.
void VideoDiangeViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    buildViews();
    createCustomSegmentView();
    board_.forgetShown();
}

void VideoDiangeViewController::buildViews() {
    ui::View *content = view();
    // Falls back to 320 while the view has no width yet, as the segment control's width is derived
    // from it: 320 - 140 = 180, with 70 free on each side.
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
    frame_.buildSearchRow(content, top + 5, w, false, [self] { if (self) self->searchSongs(); },
                          [self] { if (self) self->onIpodSongClick(); });

    const QString rid = room_ ? room_->rid : QString();
    // Both lists share this frame below the bar and the search row. With a bar of 44 and a height
    // of 480, it would start at 84 and be 396 high.
    const QRectF listFrame(0, top + kSearchRow, w, h - top - kSearchRow);
    m_selectedTableView = new KSongTableView(listFrame);
    m_selectedTableView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_selectedTableView->setNeedEdit(false);
    m_selectedTableView->setType(2);
    m_selectedTableView->setKdelegate(this);
    m_selectedTableView->setHiddenTabBar(true);
    m_selectedTableView->setRoomID(rid);
    m_selectedTableView->setTableDataSource(SongQueue::shared().downloadQueue());
    // Hidden at first, to agree with segment 0 being selected in createCustomSegmentView.
    m_selectedTableView->setHidden(true);
    content->addSubview(m_selectedTableView);

    // The board sits in a container, so a tab change hides or shows it as one piece.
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

    // Added after both lists, so it lies above them.
    frame_.buildBlankView(content, listFrame.top() + 100, w);
}

void VideoDiangeViewController::createCustomSegmentView() {
    m_segControlView->setItems(SongBoardFill::segments({QStringLiteral("点歌"), QStringLiteral("已点")}));
    m_segControlView->setup();
    m_segControlView->setName(QStringLiteral("VideoDiangeViewController"));
    m_segControlView->setSelectedSegmentIndex(0);
    // Set after the first selection, so choosing segment 0 during setup does not reach
    // onSegmentClick.
    m_segControlView->setDelegate(this);
    frame_.setSegments(m_segControlView);
    frame_.observeNewDownloads();
}

void VideoDiangeViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, true);
    common::hideTabBar(this, true);
    // A view built again (after a memory warning) has an empty board, however soon it returns.
    if (!isFastReload() || !board_.shown())
        readFromCache();
    // The queue may have changed while the screen was away, so the picked list takes its source
    // again.
    if (m_selectedTableView) {
        m_selectedTableView->setTableDataSource(SongQueue::shared().downloadQueue());
        m_selectedTableView->reloadData();
    }
    setBadge();
    // Removing first keeps a repeated appearance from registering the observer twice.
    SongQueue::shared().removeDownloadObserver(this);
    QPointer<VideoDiangeViewController> self(this);
    SongQueue::shared().addDownloadObserver(this, [self](const fnd::KeyChange &) {
        // A hidden list skips progress updates; onSegmentClick reloads it when it is shown.
        if (self && self->m_selectedTableView && !self->m_selectedTableView->isHidden())
            self->m_selectedTableView->updateProgress();
    }, &kDownloadContext);
}

// Stops the board's work and the progress updates while the screen is out of sight; viewWillAppear
// registers the observer again.
void VideoDiangeViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    board_.cancel();
    SongQueue::shared().removeDownloadObserver(this);
    common::hideActvityIndicator(this);
}

void VideoDiangeViewController::didReceiveMemoryWarning() {
    KBaseViewController::didReceiveMemoryWarning();
    // Cleans up just when the view was really dropped. The download notice is registered anew when
    // createCustomSegmentView runs for the next view.
    if (isViewLoaded())
        return;
    frame_.stopObservingNewDownloads();
    board_.forgetView(true);
}

void VideoDiangeViewController::readFromCache() { board_.readFromCache(); }

void VideoDiangeViewController::refreshCategory() { board_.refreshCategory(); }

void VideoDiangeViewController::fillDatas() { board_.fillDatas(); }

// The screen is the tables' delegate, so paging questions arrive here and are passed on to board_.
bool VideoDiangeViewController::needMore(ui::TableView *table) { return board_.needMore(table); }

void VideoDiangeViewController::doMore(ui::TableView *table) { board_.doMore(table); }

// Index 0 shows the board and 1 the picked songs. The guard covers a call before the views exist.
// The blank view is hidden on each change and returns through showBlankView for the picked list
// alone.
void VideoDiangeViewController::onSegmentClick(KUISegmentControlView *control) {
    const int index = SongBoardFill::tabChosen(*control);
    if (!frame_.blankView() || !boardContainer_ || !m_selectedTableView || !m_categoryTableView)
        return;
    frame_.hideBlank();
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
    // Accepts just the picked list, and just while it is visible, so onSegmentClick has to unhide
    // the table before calling.
    if (which != 1 || !m_selectedTableView || m_selectedTableView->isHidden())
        return;
    frame_.showBlankFor(m_selectedTableView, QStringLiteral("你还没有点任何歌曲哦~"));
}

void VideoDiangeViewController::setBadge() { frame_.setBadge(); }

// Without a room the search opens with an empty room id.
void VideoDiangeViewController::searchSongs() { frame_.pushSearch(room_ ? room_->rid : QString()); }

void VideoDiangeViewController::onIpodSongClick() { showLocalMusicView(); }

void VideoDiangeViewController::back() { common::popView(this); }

// ---- parts, for tests and owners ----

KUISegmentControlView *VideoDiangeViewController::segControlView() const { return m_segControlView; }
DianGeTableView *VideoDiangeViewController::categoryTableView() const { return m_categoryTableView; }
KSongTableView *VideoDiangeViewController::selectedTableView() const { return m_selectedTableView; }
ui::View *VideoDiangeViewController::blankView() const { return frame_.blankView(); }
ui::Label *VideoDiangeViewController::blankLabel() const { return frame_.blankLabel(); }
