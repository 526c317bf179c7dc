/*
 * Loads a room's ranking and shows it in a table whose section header is the user's own place.
 * viewDidLoad builds the views and starts the request; the list reports its status to onStatus,
 * which reloads the table, and the reload in turn asks for the header and so redraws it. Rows and
 * header both read from list_, the rows from userList and the header from rankUser. The share
 * button and row taps read the same list, so they do nothing useful until it has been loaded.
 */
#include "LiveRoomRankViewController.h"

#include "Account.h"
#include "AppLog.h"
#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageCustom.h"
#include "ImageView.h"
#include "Label.h"
#include "LivePanels.h"
#include "LiveRoomRankCellView.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "PanelTitleBar.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "TableView.h"
#include "UIAsyncImageView.h"
#include "UserHeadViewController.h"
#include "ViewChat.h"
#include "iVelum.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kRankList = 5;   // the list type of the room ranking
const QString kCellId = QStringLiteral("LiveRoomCell");

// Empty when nobody is logged in; the request then goes out with an empty uid.
QString myUid() {
    Account *me = Session::sharedSession()->account();
    return me ? me->uid() : QString();
}
}  // namespace

LiveRoomRankViewController::LiveRoomRankViewController(QObject *parent) : KBaseViewController(parent) {}

// Ends the requests before the members go, since the list's observer reports back into this
// screen.
LiveRoomRankViewController::~LiveRoomRankViewController() {
    if (list_)
        list_->endRequests();
}

void LiveRoomRankViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("LiveRoomRankViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new LiveRoomRankViewController;
        screen->setCurrentRoom(LivePanels::roomOf(setup));
        return screen;
    });
}

// rid_ is copied here and getRoomRank sends that copy, so the room has to be set before the view
// loads. A null room leaves it empty.
void LiveRoomRankViewController::setCurrentRoom(std::shared_ptr<Room> room) {
    room_ = std::move(room);
    rid_ = room_ ? room_->rid : QString();
}

void LiveRoomRankViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *content = view();
    // A view without a width yet is laid out as 320 wide.
    const double w = content->bounds().width() > 0 ? content->bounds().width() : 320;
    auto *bar = new PanelTitleBar(w, QStringLiteral("排名"), QStringLiteral("分享"));
    QPointer<LiveRoomRankViewController> self(this);
    bar->leftButton()->addTarget(this, [self](ui::Control *) { if (self) common::popView(self); }, ui::ControlEventTouchUpInside);
    bar->rightButton()->addTarget(this, [self](ui::Control *) { if (self) self->onButtonClicked(); }, ui::ControlEventTouchUpInside);
    content->addSubview(bar);

    // Added before the table and given the same frame, so it lies behind the table and shows
    // through its transparent background.
    auto *ground = new ui::ImageView(QRectF(0, PanelTitleBar::kHeight, w, content->bounds().height() - PanelTitleBar::kHeight));
    ground->setImage(ui::Image::named(QStringLiteral("default_bg")));
    ground->setContentMode(ui::ContentMode::ScaleToFill);
    ground->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    content->addSubview(ground);
    table_ = new ui::TableView(ground->frame());
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->setBackgroundColor(Qt::transparent);
    table_->setDataSource(this);
    table_->setDelegate(this);
    content->addSubview(table_);
    // The header and the table must exist before the request starts: onStatus uses table_ without
    // a check, and drawHeader gives up when there is no header.
    buildHeader(w);
    getRoomRank();
}

void LiveRoomRankViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, true);
    common::hideTabBar(this, true);
}

void LiveRoomRankViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    // Leaving the screen drops a running request. The indicator is hidden here as well, so it does
    // not depend on a further status to be taken away.
    if (list_)
        list_->cancelRequest();
    common::hideActvityIndicator(this);
}

// Creates the header's parts with placeholder content. The badges get x = 0 for now, because their
// place depends on the name's width, which drawHeader works out once the user is known.
void LiveRoomRankViewController::buildHeader(double w) {
    header_ = new ui::View(QRectF(0, 0, w, kHeaderHeight));
    header_->setBackgroundColor(QColor(250, 246, 252));
    avatar_ = new UIAsyncImageView(QRectF(12, 12, 56, 56));
    avatar_->setUserInteractionEnabled(false);
    avatar_->setImageLoadStype(UIAsyncImageView::StyleCircle);
    avatar_->setImage(ui::Image::named(QStringLiteral("avatar_default")));
    header_->addSubview(avatar_);
    nickName_ = new ui::Label(QRectF(80, 14, 120, 20));
    nickName_->setFont(ui::Font::systemFontOfSize(15));
    nickName_->setTextColor(QColor(60, 60, 60));
    nickName_->setBackgroundColor(Qt::transparent);
    header_->addSubview(nickName_);
    genderImage_ = new ui::ImageView(QRectF(0, 18, 12, 12));
    header_->addSubview(genderImage_);
    levelImage_ = new UIAsyncImageView(QRectF(0, 16, 28, 16));
    levelImage_->setUserInteractionEnabled(false);
    header_->addSubview(levelImage_);
    authImage_ = new ui::ImageView(QRectF(0, 16, 16, 16));
    authImage_->setImage(ui::Image::named(QStringLiteral("weibo_auth_small")));
    authImage_->setHidden(true);
    header_->addSubview(authImage_);
    rankNumber_ = new ui::Label(QRectF(w - 110, 12, 100, 30));
    rankNumber_->setTextAlignment(ui::TextAlignment::Right);
    rankNumber_->setBackgroundColor(Qt::transparent);
    header_->addSubview(rankNumber_);
    scoreHeader_ = new ui::Label(QRectF(80, 44, w - 90, 20));
    scoreHeader_->setFont(ui::Font::systemFontOfSize(13));
    scoreHeader_->setTextColor(QColor(130, 120, 140));
    scoreHeader_->setBackgroundColor(Qt::transparent);
    header_->addSubview(scoreHeader_);
}

// Can be called again for a reload: the list object is kept and only its observer and parameters
// are set anew. These must all be set before refresh(), which starts the request with them.
void LiveRoomRankViewController::getRoomRank() {
    if (!list_)
        list_ = std::make_unique<LiverUserList>();
    QPointer<LiveRoomRankViewController> self(this);
    // The callback holds a guarded pointer, so a status arriving after the screen is gone is
    // ignored.
    list_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(int(c.newValue.toInt64()));
    });
    list_->uid = myUid();
    list_->rid = rid_;
    list_->apiType = kRankList;
    list_->refresh();
    common::showActivityIndicator(this);
}

// Acts on two statuses: 3 when the ranking has arrived and 4 when the request has failed. Other
// values pass without effect, so the indicator stays up during the steps between.
void LiveRoomRankViewController::onStatus(int status) {
    if (status == 3) {
        appLog(QStringLiteral("_roomScore is %1").arg(list_->rankUser ? list_->rankUser->rankStr : QString()));
        // This also brings the header up to date, because the table asks viewForHeaderInSection
        // again and that calls drawHeader.
        table_->reloadData();
        showTableViewTailView();
        common::hideActvityIndicator(this);
    } else if (status == 4) {
        common::hideActvityIndicator(this);
        iVelum::makeText(QStringLiteral("获取该房间排名信息失败"))->show();
    }
}

// Adds the closing picture once; later loads find the footer in place and return. It is called
// after a successful load, so an empty table that is still waiting does not show it.
void LiveRoomRankViewController::showTableViewTailView() {
    if (!table_ || table_->tableFooterView())
        return;
    const double w = table_->bounds().width();
    // The footer has no height of its own; the picture hangs out below its frame.
    auto *footer = new ui::View(QRectF(0, 0, w, 0));
    const ui::Image end = ui::Image::named(QStringLiteral("TableEndPic.png"));
    auto *picture = new ui::ImageView(QRectF(0, 0, w, end.size().height()));
    picture->setImage(end);
    footer->addSubview(picture);
    table_->setTableFooterView(footer);
}

// Does nothing until the list has delivered rankUser, so the header keeps the placeholders from
// buildHeader until then.
void LiveRoomRankViewController::drawHeader() {
    const LiveUser *me = list_ ? list_->rankUser.get() : nullptr;
    if (!me || !header_)
        return;
    avatar_->LoadImage(me->face, ui::Image::named(QStringLiteral("avatar_default")));
    nickName_->setText(me->name);
    rankNumber_->setText(me->rankStr);
    genderImage_->setImage(ui::Image::named(me->gender == 1 ? QStringLiteral("weibo_male_small") : QStringLiteral("weibo_female_small")));
    levelImage_->setImage(ui::Image());
    if (!me->levelImageUrl.isEmpty())
        levelImage_->LoadImage(me->levelImageUrl, ui::Image());
    // A rank of -1 means the user has no place yet; rankStr is shown in either case, only smaller
    // and grey here.
    if (me->rank != -1) {
        rankNumber_->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 24));
        rankNumber_->setTextColor(QColor(201, 72, 188));
        scoreHeader_->setText(QStringLiteral("最高得分：%1").arg(me->highscore));
    } else {
        rankNumber_->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 18));
        rankNumber_->setTextColor(QColor(60, 60, 60));
        scoreHeader_->setText(QStringLiteral("快去点歌参加比赛吧"));
    }
    // The badges follow the name on its line.
    const double maxName = std::max(0.0, rankNumber_->frame().left() - 80 - 70);
    const double nameWidth = std::min(maxName, std::ceil(nickName_->font().sizeOfText(me->name, QSizeF(1e6, 1e6), 1).width()));
    nickName_->setFrame(QRectF(80, 14, nameWidth, 20));
    double x = nickName_->frame().right() + 4;
    genderImage_->setFrame(QRectF(x, 18, 12, 12));
    x += 16;
    levelImage_->setFrame(QRectF(x, 16, 28, 16));
    // The mark stays 32 to the right of the level badge even when there is no level picture,
    // unlike in the rows, where the gap closes.
    authImage_->setFrame(QRectF(x + 32, 16, 16, 16));
    authImage_->setHidden(!me->isAuthAccount());
}

// Without a place there is nothing to share, and this also covers a ranking that has not arrived.
// Otherwise the picture is a snapshot of the table, taken at the moment of the tap.
void LiveRoomRankViewController::onButtonClicked() {
    const LiveUser *me = list_ ? list_->rankUser.get() : nullptr;
    if (!me || me->rank == -1) {
        iVelum::makeText(QStringLiteral("您尚未取得名次，快去点歌参加比赛吧!"))->show();
        return;
    }
    // The ranked user goes along: a ranking template may name his place too.
    LivePanels::pushShare(this, LivePanels::ShareRanking, custom::addWaterMark(Chat::snapshot(table_)), room_, list_->rankUser);
}

// The table gets its data source before list_ is created, hence the zero for a missing list.
int LiveRoomRankViewController::numberOfRowsInSection(ui::TableView *, int) { return list_ ? int(list_->userList.size()) : 0; }

ui::TableViewCell *LiveRoomRankViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    // The cast gives null both for an empty reuse queue and for a cell of another class; either
    // way a new cell is made.
    auto *cell = dynamic_cast<LiveRoomRankCellView *>(table->dequeueReusableCellWithIdentifier(kCellId));
    if (!cell)
        cell = new LiveRoomRankCellView(kCellId);
    if (list_ && path.row >= 0 && path.row < int(list_->userList.size()))
        cell->ajustRoomRankCell(list_->userList[size_t(path.row)], path.row);
    return cell;
}

double LiveRoomRankViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
    return LiveRoomRankCellView::kRowHeight;
}

double LiveRoomRankViewController::heightForHeaderInSection(ui::TableView *, int section) {
    return section == 0 && header_ ? std::floor(header_->frame().height()) : 0;
}

// Fills the header each time the table asks for it and hands out the same view again, so one
// header object serves all reloads.
ui::View *LiveRoomRankViewController::viewForHeaderInSection(ui::TableView *, int section) {
    if (section != 0)
        return nullptr;
    drawHeader();
    return header_;
}

void LiveRoomRankViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    if (!list_ || path.row < 0 || path.row >= int(list_->userList.size()))
        return;
    const QString uid = list_->userList[size_t(path.row)]->uid;
    appLog(QStringLiteral("did select is  %1").arg(uid));
    // A tap on the user's own row opens no card.
    if (uid == myUid())
        return;
    UserHeadViewController::showOver(this, room_, uid);
}

// ---- parts, for tests and owners ----

ui::TableView *LiveRoomRankViewController::roomRankTableView() const { return table_; }
ui::View *LiveRoomRankViewController::headerView() const { return header_; }
ui::Label *LiveRoomRankViewController::rankNumber() const { return rankNumber_; }
ui::Label *LiveRoomRankViewController::scoreHeader() const { return scoreHeader_; }
