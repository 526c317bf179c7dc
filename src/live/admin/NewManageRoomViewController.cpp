/*
 * Builds a grouped table form for a live room and sends what the user enters. managerType_ picks
 * one of four uses: a room just made (0), room settings (1), creating a family (2) or family room
 * settings (3). viewDidLoad starts the loads that type needs; when they end they set their flags
 * and call updateRoomView, which builds the rows once both flags are set. Save copies the rows
 * into room_, may ask a question first, then sends. Room requests share one observer, and task_,
 * set before each is sent, tells onRoomStatus what a final status belongs to.
 */
#include "NewManageRoomViewController.h"

#include "Account.h"
#include "AccountUi.h"
#include "AlertView.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "ImagePicker.h"
#include "ImageRowPicking.h"
#include "ManageTableView.h"
#include "OnOffSwitch.h"
#include "RequestStatus.h"
#include "Room.h"
#include "RoomAnnouncement.h"
#include "SNSCenter.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "TFActionItem.h"
#include "TFBoolItem.h"
#include "TFImageItem.h"
#include "TFLabelItem.h"
#include "TFLongTextItem.h"
#include "TFNumberItem.h"
#include "TFOptionsViewController.h"
#include "TFRadioItem.h"
#include "TFTextItem.h"
#include "iVelum.h"

#include <QRegularExpression>

namespace {

// These texts are data as well as labels: restrictValue compares a row with kUnlimited and strips
// the unit to get the number back, so both directions must use the same constants.
const QString kUnlimited = QStringLiteral("无限制");
const QString kSeconds = QStringLiteral("秒");
const QString kLevel = QStringLiteral("级");

// Song-request mode texts and the `allowMic` each stands for.
const QString kModeAll = QStringLiteral("允许大家一起来点歌");
// saveSetting finds allowMic by comparing the row's text with these constants, so the three texts
// must stay different from each other.
const QString kModeFollowed = QStringLiteral("仅允许我关注的人点歌");
const QString kModeAdmins = QStringLiteral("仅允许管理员点歌");

// Values other than 0 and 2 show as the "all" mode. A stored 5, for example, shows that text, and
// saving the form with the show switch off then writes 1.
QString modeText(int allowMic) {
    if (allowMic == 0)
        return kModeAdmins;
    if (allowMic == 2)
        return kModeFollowed;
    return kModeAll;
}

// The shown text of a stored restriction value: the number with its unit from 1 on.
QString restrictText(const QString &value, const QString &unit) {
    // Empty text or text that is no number leaves ok false, so it reads as no limit, just like "0"
    // or "-3". With the seconds unit, "30" gives "30秒".
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok && n >= 1 ? QString::number(n) + unit : kUnlimited;
}

// What a restriction row sends: "0" for no limit, the number otherwise; nothing for no row.
QString restrictValue(const TFRadioItem *row, const QString &unit) {
    // No row means the server gave no options for this limit. The null string keeps that case
    // apart from the "0" that stands for a chosen 无限制.
    if (!row)
        return QString();
    const QString v = row->value();
    if (v == kUnlimited)
        return QStringLiteral("0");
    // remove() changes the string it is called on, so it works on a copy: "30秒" gives "30".
    return QString(v).remove(unit);
}

void toast(const QString &text) { iVelum::makeText(text)->show(); }

}  // namespace

NewManageRoomViewController::NewManageRoomViewController(QObject *parent) : KBaseViewController(parent) {}

// The QPointer guards in the observers turn null only in the QObject destructor, after this
// class's own members are gone. The requests are therefore cancelled here, while the members still
// exist.
NewManageRoomViewController::~NewManageRoomViewController() {
    if (room_)
        room_->cancelRequest();
    if (onOffswitch_)
        onOffswitch_->cancelRequest();
}

void NewManageRoomViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // A negative type is replaced from the screen setup, where a missing value counts as 0. This
    // must come before the switch below, which picks title and loads by type.
    if (managerType_ < 0) {
        const fnd::Value type = screenSetup().value(QStringLiteral("managerType"));
        managerType_ = type.isNull() ? 0 : int(type.toInt64());
    }
    ui::View *content = view();
    manageTableView_ = new ManageTableView(content->bounds(), ui::TableView::Grouped);
    manageTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    manageTableView_->setBackgroundView(nullptr);
    manageTableView_->setBackgroundColor(QColor(246, 242, 250));
    content->addSubview(manageTableView_);
    manager_ = new TFTableViewManager(manageTableView_);
    manager_->setDelegate(this);

    saveButton_ = AccountUi::barButton(QStringLiteral("保存"));
    saveButton_->addTarget(this, &NewManageRoomViewController::saveSetting, ui::ControlEventTouchUpInside);
    QString title;
    switch (managerType_) {
    case 0:
        title = QStringLiteral("现场秀创建成功");
        // This form has no restriction rows, so their load counts as done and only the room load
        // holds back the build.
        hasLoadConfig_ = true;
        getRoomId();
        break;
    case 1:
        title = QStringLiteral("房间设置");
        getRoomId();
        checkRoomRestrits();
        break;
    case 2:
        title = QStringLiteral("创建家族");
        saveButton_->setHidden(true);
        // Nothing is loaded for a new family, so both flags are set by hand and the rows are built
        // at once. Save is hidden because the button row at the end of the form sends the request,
        // after a question.
        hasLoadRoomInfo_ = hasLoadConfig_ = true;
        updateRoomView();
        break;
    case 3:
        title = QStringLiteral("家族房间设置");
        getFamilyInfo();
        checkRoomRestrits();
        break;
    default:
        break;
    }
    AccountUi::installBar(this, title, saveButton_);
}

void NewManageRoomViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, true);
    // Paired with the removal in viewWillDisappear, so the two calls must stay balanced.
    manageTableView_->addKeybordNotification();
    // A load cut off while another screen covered this one starts again: the form is never
    // left without rows (and a save never goes out without what was loaded).
    if (!hasLoadRoomInfo_ && !roomLoading_ && (managerType_ == 0 || managerType_ == 1))
        getRoomId();
    else if (!hasLoadRoomInfo_ && !roomLoading_ && managerType_ == 3)
        getFamilyInfo();
    // A failed restriction load still sets hasLoadConfig_, so only a cancelled one starts again
    // here. A failed room load leaves its flag false and is therefore tried again on the next
    // showing.
    if (!hasLoadConfig_ && !configLoading_ && (managerType_ == 1 || managerType_ == 3))
        checkRoomRestrits();
}

void NewManageRoomViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    manageTableView_->removeKeybordNotification();
    // Only a load is cut off here; a save, create or dissolve request carries on with its task_
    // intact. Clearing roomLoading_ lets viewWillAppear start the load again, and Task::None makes
    // onRoomStatus ignore a late status.
    if (room_ && roomLoading_) {
        room_->cancelRequest();
        roomLoading_ = false;
        task_ = Task::None;
        common::hideActvityIndicator(this);
    }
    if (onOffswitch_ && configLoading_) {
        onOffswitch_->cancelRequest();
        configLoading_ = false;
    }
}

// ---- loads ----

void NewManageRoomViewController::startRoomRequest(Task task) {
    // Call this before sending: it records what the next final status means and attaches the
    // observer. There is one task_ for the whole form, so starting another request replaces the
    // meaning of the one before.
    task_ = task;
    QPointer<NewManageRoomViewController> self(this);
    room_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onRoomStatus(int(c.newValue.toInt64()));
    });
}

void NewManageRoomViewController::getRoomId() {
    if (room_)
        room_->cancelRequest();
    // Each try starts from a new Room, with the request of the old one cancelled first. This runs
    // only while no room is loaded, so no entered values are lost.
    room_ = std::make_unique<Room>();
    startRoomRequest(Task::Load);
    // Set before the request goes out, so that a status arriving during the call can clear the
    // flag without it being set again afterwards.
    roomLoading_ = true;
    room_->getRoomId();
    common::showActivityIndicator(this);
}

void NewManageRoomViewController::getFamilyInfo() {
    // Unlike getRoomId, this keeps an existing Room and only attaches the observer again.
    if (!room_)
        room_ = std::make_unique<Room>();
    startRoomRequest(Task::Load);
    roomLoading_ = true;
    room_->getFamilyInfo(QString());
    common::showActivityIndicator(this);
}

void NewManageRoomViewController::checkRoomRestrits() {
    if (!onOffswitch_)
        onOffswitch_ = std::make_unique<OnOffSwitch>();
    QPointer<NewManageRoomViewController> self(this);
    // The OnOffSwitch is kept between tries, while the observer is attached anew before each
    // request.
    onOffswitch_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onSwitchStatus(int(c.newValue.toInt64()));
    });
    configLoading_ = true;
    onOffswitch_->checkIadBannerShow();
}

void NewManageRoomViewController::onSwitchStatus(int status) {
    // Statuses in between are ignored; only an end, good or bad, moves the form on.
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    // A failed load builds the form without restriction rows.
    if (status == requeststatus::kFailed)
        onOffswitch_->roomRestricts = fnd::Value();
    configLoading_ = false;
    // Set after a failure too, otherwise the room rows would never be built and saveSetting would
    // return early for lack of them.
    hasLoadConfig_ = true;
    updateRoomView();
}

void NewManageRoomViewController::onRoomStatus(int status) {
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    // The task is taken and cleared before anything else, so a repeated final status falls into
    // Task::None and does nothing, and a new request started from here keeps its own task.
    const Task task = task_;
    task_ = Task::None;
    const bool ok = status == requeststatus::kFinished;
    const QString error = ok ? QString() : ContextError::errorStringFromError(room_->error());
    QPointer<NewManageRoomViewController> self(this);
    switch (task) {
    case Task::Load:
        roomLoading_ = false;
        common::hideActvityIndicator(this);
        if (!ok) {
            toast(error);
            return;
        }
        // Set on success only. While it is false, updateRoomView builds no rows and saveSetting
        // returns without sending.
        hasLoadRoomInfo_ = true;
        // Keeps the mode the server knows; saveSetting compares the show switch with it to decide
        // whether to ask about clearing the queue.
        serverShowRoom_ = room_->isShowRoom();
        updateRoomView();
        // A room just made is announced.
        if (managerType_ == 0)
            snsCenter_ = RoomAnnouncement::send(*room_);
        return;
    case Task::Save:
        common::hideActvityIndicator(this);
        if (!ok) {
            // 622: the room is no longer there to edit; the form closes.
            if (room_->error().code() == 622)
                common::popView(this);
            toast(error);
            return;
        }
        // A type 0 form stays open after a save, so the known mode has to follow the saved one.
        // Otherwise the next save would be compared with the mode from the first load.
        serverShowRoom_ = room_->isShowRoom();
        if (managerType_ == 3) {
            toast(QStringLiteral("更新家族信息成功"));
            common::popViewWithoutAnimation(this);
            runAction();
        } else if (managerType_ == 1) {
            toast(QStringLiteral("更新现场秀成功"));
            common::popView(this);
        }
        return;
    case Task::Create:
        // No activity indicator is hidden here because addFamily shows none. After a failure the
        // form stays open with its rows, and the user can try again.
        if (!ok) {
            toast(error);
            return;
        }
        toast(QStringLiteral("创建家族成功"));
        common::popViewWithoutAnimation(this);
        runAction();
        return;
    case Task::Dissolve:
        // The room screen leaves the family room when the server announces the dissolution.
        if (!ok)
            toast(error);
        return;
    case Task::None:
        return;
    }
}

// ---- rows ----

QStringList NewManageRoomViewController::restrictOptions(const fnd::Value &list, const QString &unit) {
    // Takes numbers and number texts in list order, skips the rest, and drops repeats after
    // formatting. With seconds, the list 0, "30", 30, "x" gives 无限制 and 30秒: the second 30 is a
    // repeat and "x" does not parse.
    QStringList options;
    if (!list.isArray())
        return options;
    for (const fnd::Value &v : list) {
        if (!v.isString() && !v.isNumber())
            continue;
        // Starts true because only the text branch goes through toLongLong, which sets it; a real
        // number is taken as it is.
        bool ok = true;
        const qint64 n = v.isString() ? v.toString().trimmed().toLongLong(&ok) : v.toInt64();
        if (!ok)
            continue;
        const QString text = n < 1 ? kUnlimited : QString::number(n) + unit;
        if (!options.contains(text))
            options.append(text);
    }
    return options;
}

void NewManageRoomViewController::updateRoomView() {
    // Each load calls this when it ends, in either order, and the call that finds both flags set
    // does the build. built_ stops a second build, which would add the sections again and drop
    // what the user typed.
    if (!hasLoadRoomInfo_ || !hasLoadConfig_ || built_ || !manager_)
        return;
    built_ = true;
    // When a family is created no load has made a Room, yet the row builders below read room_, so
    // an empty one is made here.
    if (!room_)
        room_ = std::make_unique<Room>();
    // A room without a cover shows the small face picture of the signed-in account instead; with
    // no account the cover stays empty.
    QString cover = room_->imgpathNormal;
    if (cover.isEmpty())
        if (Account *account = Session::sharedSession()->account())
            cover = account->face_small();
    const QString mode = modeText(room_->allowMic);
    // Index 0 holds the speaking intervals, 1 the free gift intervals and 2 the speaking levels.
    // Types 0 and 2 have no OnOffSwitch and get empty lists. An empty list makes no section and
    // leaves its row pointer unset, which restrictValue allows for.
    const QStringList talk = onOffswitch_ ? restrictOptions(onOffswitch_->getRoomRestricts(0), kSeconds) : QStringList();
    const QStringList gift = onOffswitch_ ? restrictOptions(onOffswitch_->getRoomRestricts(1), kSeconds) : QStringList();
    const QStringList level = onOffswitch_ ? restrictOptions(onOffswitch_->getRoomRestricts(2), kLevel) : QStringList();
    auto addRestrictions = [&] {
        TFRadioItem *made = nullptr;
        if (!talk.isEmpty()) {
            chatRestrictSection_ = addOptionSection(made, QStringLiteral("限制发言频率"), restrictText(room_->talkFreq, kSeconds), talk);
            chatRestrictItem_ = made;
        }
        if (!gift.isEmpty()) {
            giftRestrictSection_ = addOptionSection(made, QStringLiteral("限制刷免费礼物的频率"), restrictText(room_->freeGiftFreq, kSeconds), gift);
            giftRestrictItem_ = made;
        }
        if (!level.isEmpty()) {
            levelRestrictSection_ = addOptionSection(made, QStringLiteral("限制发言等级"), restrictText(room_->levelRestrict, kLevel), level);
            levelRestrictItem_ = made;
        }
    };
    // The section numbers that the builders return are kept because the switch handlers later swap
    // rows by them: fiveSection_ for show mode and sixSection_ for the password.
    switch (managerType_) {
    case 0:
        secondSection_ = addSecondControls(cover);
        thirdSection_ = addThirdSection(QStringLiteral("房间公告"));
        fiveSection_ = addFivthSection(mode);
        sixSection_ = addSixthSection(room_->password);
        break;
    case 1:
        secondSection_ = addSecondControls(cover);
        thirdSection_ = addThirdSection(QStringLiteral("房间公告"));
        fiveSection_ = addFivthSection(mode);
        sixSection_ = addSixthSection(room_->password);
        addRestrictions();
        break;
    case 2:
        firstSection_ = addSeventhControls();
        secondSection_ = addSecondControls(QString());
        thirdSection_ = addThirdSection(QStringLiteral("家族公告"));
        fourthSection_ = addFourthSection(QString());
        buttonSection_ = addButton(QStringLiteral("创建家族"));
        break;
    case 3:
        firstSection_ = addFirstControls(room_->familyName);
        secondSection_ = addSecondControls(cover);
        thirdSection_ = addThirdSection(QStringLiteral("家族公告"));
        fourthSection_ = addFourthSection(room_->qqGroup);
        fiveSection_ = addFivthSection(mode);
        sixSection_ = addSixthSection(room_->password);
        addRestrictions();
        buttonSection_ = addButton(QStringLiteral("解散家族"));
        break;
    default:
        break;
    }
    manageTableView_->reloadData();
}

int NewManageRoomViewController::addSeventhControls() {
    familyNameItem_ = TFTextItem::itemWithTitle(QStringLiteral("家族名称"), QString(), QStringLiteral("请输入家族名称"));
    return manager_->addSection({familyNameItem_});
}

int NewManageRoomViewController::addFirstControls(const QString &value) {
    // The name is a label here, not a text field: the question asked before creating a family says
    // that it cannot be changed afterwards.
    return manager_->addSection({TFLabelItem::itemWithTitle(QStringLiteral("家族名称"), value)});
}

int NewManageRoomViewController::addSecondControls(const QString &coverValue) {
    nameItem_ = TFTextItem::itemWithTitle(QStringLiteral("房间名称"), room_->name, QStringLiteral("请输入房间名称"));
    QList<TFTableViewItem *> rows{nameItem_};
    if (managerType_ == 1 || managerType_ == 3)
        rows.append(TFLabelItem::itemWithTitle(QStringLiteral("现场ID"), room_->rid));
    QPointer<NewManageRoomViewController> self(this);
    // The row starts without image bytes. saveSetting and addFamily call setData only when it
    // holds some, so a cover the user did not touch is not set again.
    imageItem_ = TFImageItem::itemWithTitle(QStringLiteral("房间封面"), coverValue, QByteArray(), [self](TFImageItem *) {
        if (self)
            self->showActionSheet();
    });
    imageItem_->cellHeight = 86;
    rows.append(imageItem_);
    return manager_->addSection(rows);
}

int NewManageRoomViewController::addThirdSection(const QString &title) {
    longfieldItem_ = TFLongTextItem::itemWithTitle(title, room_->welcome, QStringLiteral("请输入公告信息"));
    longfieldItem_->cellHeight = 90;
    return manager_->addSection({longfieldItem_});
}

int NewManageRoomViewController::addFourthSection(const QString &value) {
    qqGroupItem_ = TFNumberItem::itemWithTitle(QStringLiteral("家族QQ群"), value, QStringLiteral("点击输入家族QQ群"),
                                               QStringLiteral("XXXXXXXXXX"));
    return manager_->addSection({qqGroupItem_});
}

int NewManageRoomViewController::addFivthSection(const QString &currentMode) {
    QPointer<NewManageRoomViewController> self(this);
    // The second row of this section depends on the show switch: the white list row when it is on,
    // this mode row when it is off. Both are made up front so that the switch handler can swap
    // them.
    modeItem_ = TFRadioItem::itemWithTitle(QStringLiteral("选择模式"), currentMode, {kModeAll, kModeFollowed, kModeAdmins});
    modeItem_->selectionHandler = [self](TFTableViewItem *item) {
        if (self)
            self->pushOptions(qobject_cast<TFRadioItem *>(item));
    };
    whiteListItem_ = TFActionItem::itemWithTitle(QStringLiteral("允许排麦的用户名单"), [self](TFTableViewItem *item) {
        if (!self)
            return;
        // The path is looked up at the moment of the tap because rows in this section come and go.
        const ui::IndexPath path = self->manager_->indexPathForItem(item);
        self->manageTableView_->deselectRowAtIndexPath(path, true);
        self->toWhiteListViewController();
    });
    whiteListItem_->accessoryType = ui::TableViewCell::AccessoryDisclosureIndicator;
    showItem_ = TFBoolItem::itemWithTitle(QStringLiteral("开启演唱会功能"), room_->isShowRoom(), [self](TFBoolItem *item) {
        if (!self)
            return;
        if (item->value && !self->room_->canShow) {
            // The room may not hold shows: say why and put the switch back.
            toast(self->room_->showMsg);
            // Resetting the value alone would leave the drawn switch on, hence the reload.
            // Returning before the swap keeps the mode row in place.
            item->value = false;
            self->manager_->reloadItem(item);
            return;
        }
        // The cast gives both branches of the conditional one common type; the two rows belong to
        // different subclasses.
        self->manager_->replaceItemsInSection(self->fiveSection_, {item, item->value ? static_cast<TFTableViewItem *>(self->whiteListItem_.data())
                                                                                  : self->modeItem_.data()});
    });
    const int section = manager_->addSection({showItem_, showItem_->value ? static_cast<TFTableViewItem *>(whiteListItem_.data())
                                                                          : modeItem_.data()});
    // Both rows are kept for the swaps, whichever shows first.
    whiteListItem_->setParent(manager_);
    modeItem_->setParent(manager_);
    return section;
}

int NewManageRoomViewController::addSixthSection(const QString &passwordValue) {
    passwordItem_ = TFNumberItem::itemWithTitle(QString(), passwordValue, QStringLiteral("请输入房间密码"),
                                                QStringLiteral("XXXXXXXXXXXXXXX"));
    // The password row exists even while encryption is off, so typed text survives switching off
    // and on. Its parent, the manager, owns it while it is in no section.
    passwordItem_->setParent(manager_);
    QPointer<NewManageRoomViewController> self(this);
    passwordSwitchItem_ = TFBoolItem::itemWithTitle(QStringLiteral("房间加密"), room_->needPwd, [self](TFBoolItem *item) {
        if (!self)
            return;
        // The section is always rebuilt from the switch row, with the password row added only when
        // the switch is on.
        QList<TFTableViewItem *> rows{item};
        if (item->value)
            rows.append(self->passwordItem_);
        self->manager_->replaceItemsInSection(self->sixSection_, rows);
    });
    QList<TFTableViewItem *> rows{passwordSwitchItem_};
    if (room_->needPwd)
        rows.append(passwordItem_);
    return manager_->addSection(rows);
}

int NewManageRoomViewController::addOptionSection(TFRadioItem *&kept, const QString &title, const QString &value,
                                               const QStringList &options) {
    // The new row goes back to the caller through the reference, so saveSetting can read the
    // choice later.
    kept = TFRadioItem::itemWithTitle(title, value, options);
    QPointer<NewManageRoomViewController> self(this);
    kept->selectionHandler = [self](TFTableViewItem *item) {
        if (self)
            self->pushOptions(qobject_cast<TFRadioItem *>(item));
    };
    return manager_->addSection({kept});
}

int NewManageRoomViewController::addButton(const QString &title) {
    QPointer<NewManageRoomViewController> self(this);
    buttonItem_ = TFActionItem::itemWithTitle(title, [self](TFTableViewItem *item) {
        if (!self)
            return;
        self->manageTableView_->deselectRowAtIndexPath(self->manager_->indexPathForItem(item), true);
        // One button row serves both family forms; showAlertView picks the create or the dissolve
        // question by managerType_.
        self->showAlertView();
        appLog(QStringLiteral("Button pressed"));
    });
    buttonItem_->centred = true;
    buttonItem_->textColor = QColor(188, 38, 173);
    return manager_->addSection({buttonItem_});
}

void NewManageRoomViewController::pushOptions(TFRadioItem *item) {
    // The handlers pass the result of a qobject_cast, which is null for a row of another class.
    if (!item)
        return;
    manageTableView_->deselectRowAtIndexPath(manager_->indexPathForItem(item), true);
    QPointer<NewManageRoomViewController> self(this);
    // The form and the row are watched separately, since either may be gone when the options
    // screen calls back. The row is reloaded after the pop so that it shows the new choice.
    QPointer<TFRadioItem> row(item);
    auto *list = new TFOptionsViewController(item, [self, row] {
        if (!self)
            return;
        common::popToSelf(self);
        if (row)
            self->manager_->reloadItem(row);
    });
    common::pushView(this, list);
}

void NewManageRoomViewController::toWhiteListViewController() {
    if (!room_)
        return;
    // The dictionary is made from room_, which takes over the row values only in saveSetting.
    // Edits not yet saved are therefore not passed on.
    KBaseViewController *list = ScreenFactory::create(QStringLiteral("LiveRoomAllowMicUsersViewController"),
                                                      fnd::Value{{"room", room_->toDict()}, {"nib", QString("LiveRoomAllowMicUsersViewController")}});
    common::pushView(this, list);
}

// ---- cover ----

void NewManageRoomViewController::showActionSheet() { ImageRowPicking::showSourceSheet(this, view()); }

// The first entry opens the photo library and the second the camera; any other index does nothing.
void NewManageRoomViewController::clickedButtonAtIndex(ui::ActionSheet *, int buttonIndex) {
    if (buttonIndex == 0)
        OpenPhoLibray(this);
    else if (buttonIndex == 1)
        OpenCanmera(this);
}

void NewManageRoomViewController::didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) {
    ImageRowPicking::takePicked(picker, info, imageItem_, manager_, manageTableView_);
}

// ---- saves ----

int NewManageRoomViewController::textLegal(const QString &text) {
    // Returns 0 for text that may be used and 2 for text with a character outside the set. Empty
    // text gives 0, so addFamily checks for that itself beforehand.
    if (text.isEmpty())
        return 0;
    // The anchors make the whole name count: "家族_1" passes, while "a b" fails because of the
    // space. Being static, the pattern is built only once.
    static const QRegularExpression legal(QStringLiteral("^[\\x{4e00}-\\x{9fa5}A-Za-z0-9_]+$"));
    return legal.match(text).hasMatch() ? 0 : 2;
}

void NewManageRoomViewController::saveSetting() {
    // Nothing is sent before the room is loaded and its rows exist, since missing rows would be
    // saved as missing values. Type 2 is refused because a new family goes through addFamily.
    if (!room_ || !hasLoadRoomInfo_ || !built_ || managerType_ == 2 || !nameItem_)
        return;
    const QString name = nameItem_->value;
    if (name.isEmpty()) {
        toast(QStringLiteral("房间名字不能为空"));
        return;
    }
    // size() counts UTF-16 units: 20 Chinese characters pass and 21 do not, while an emoji outside
    // the basic plane counts as two.
    if (name.size() > 20) {
        toast(QStringLiteral("房间名字不能大于20个文字"));
        return;
    }
    if (passwordSwitchItem_ && passwordSwitchItem_->value && passwordItem_ && passwordItem_->value.isEmpty()) {
        toast(passwordItem_->placeholder);
        return;
    }
    // All checks lie above this line, so a refused form leaves room_ unchanged. Cancelling the
    // question further down sends nothing but leaves the new values in room_; the next save writes
    // them again from the rows.
    room_->name = name;
    if (imageItem_ && !imageItem_->imageData().isEmpty())
        room_->setData(imageItem_->imageData());
    if (longfieldItem_)
        room_->welcome = longfieldItem_->value;
    if (showItem_) {
        // Compared with serverShowRoom_ and not with room_, whose type is overwritten just below
        // and stays so even if the user then cancels the question.
        isModeChange_ = showItem_->value != serverShowRoom_;
        if (showItem_->value) {
            room_->roomtype = QStringLiteral("show");
        } else {
            room_->roomtype = QStringLiteral("user");
            // Show mode leaves allowMic as it was. A text that matches none of the three modes
            // also changes nothing.
            const QString mode = modeItem_ ? modeItem_->value() : QString();
            if (mode == kModeAll)
                room_->allowMic = 1;
            else if (mode == kModeFollowed)
                room_->allowMic = 2;
            else if (mode == kModeAdmins)
                room_->allowMic = 0;
        }
    }
    if (passwordSwitchItem_) {
        room_->needPwd = passwordSwitchItem_->value;
        // With the switch off only needPwd changes, and the password already in room_ stays there.
        if (passwordSwitchItem_->value && passwordItem_)
            room_->password = passwordItem_->value;
    }
    if (managerType_ == 1 || managerType_ == 3) {
        room_->talkFreq = restrictValue(chatRestrictItem_, kSeconds);
        room_->freeGiftFreq = restrictValue(giftRestrictItem_, kSeconds);
        room_->levelRestrict = restrictValue(levelRestrictItem_, kLevel);
    }
    // An empty field leaves the loaded group number in room_.
    if (managerType_ == 3 && qqGroupItem_ && !qqGroupItem_->value.isEmpty())
        room_->qqGroup = qqGroupItem_->value;
    if (isModeChange_) {
        // Sending waits for the answer: clickedButtonAtIndex calls editRoom on 确定, and any other
        // button ends this save.
        modeAlert_ = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("切换房间模式后, 所有排麦将被清空"), this,
                                       QStringLiteral("确定"), {QStringLiteral("取消")});
        modeAlert_->show();
        return;
    }
    editRoom();
}

void NewManageRoomViewController::editRoom() {
    // The observer and task are set before either request is sent. Type 3 uses the family request,
    // the others the plain room request.
    startRoomRequest(Task::Save);
    if (managerType_ == 3)
        room_->editFamily();
    else
        room_->editRoomInfo();
    common::showActivityIndicator(this);
}

void NewManageRoomViewController::showAlertView() {
    if (managerType_ == 2) {
        createAlert_ = new ui::AlertView(QString(), QStringLiteral("家族昵称不可修改，确认创建家族吗？"), this,
                                         QStringLiteral("确定"), {QStringLiteral("取消")});
        createAlert_->show();
    } else if (managerType_ == 3) {
        dissolveAlert_ = new ui::AlertView(QString(), QStringLiteral("解散家族7日内不能再加入或创建家族，确认解散吗？"), this,
                                           QStringLiteral("确定"), {QStringLiteral("取消")});
        dissolveAlert_->show();
    }
}

void NewManageRoomViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    // Index 0 is 确定 in all four questions of this form; every other answer leaves things as they
    // are.
    if (buttonIndex != 0)
        return;
    if (alert == modeAlert_) {
        editRoom();
    } else if (alert == createAlert_) {
        addFamily();
    } else if (alert == dissolveAlert_) {
        // Dissolving takes two confirmations: the first only opens this second question, and
        // delFamily runs after the second.
        dissolveAgainAlert_ = new ui::AlertView(QString(), QStringLiteral("家族房间会被注销"), this, QStringLiteral("确定"),
                                                {QStringLiteral("取消")});
        dissolveAgainAlert_->show();
    } else if (alert == dissolveAgainAlert_) {
        delFamily();
    }
}

void NewManageRoomViewController::addFamily() {
    // These checks run after the user has confirmed. The first one that fails shows its message
    // and returns, with the form still open and room_ not yet touched.
    const QString familyName = familyNameItem_ ? familyNameItem_->value : QString();
    if (familyName.isEmpty()) {
        toast(QStringLiteral("家族名称不能为空"));
        return;
    }
    if (textLegal(familyName) != 0) {
        toast(QStringLiteral("家族名只能使用汉字，英文字母，数字和下划线"));
        return;
    }
    const QString name = nameItem_ ? nameItem_->value : QString();
    if (name.isEmpty()) {
        toast(QStringLiteral("房间名称不能为空"));
        return;
    }
    if (!room_)
        room_ = std::make_unique<Room>();
    room_->name = name;
    room_->familyName = familyName;
    if (imageItem_ && !imageItem_->imageData().isEmpty())
        room_->setData(imageItem_->imageData());
    // Notice and group number are optional: left empty, they are not copied and the Room keeps its
    // own values.
    if (longfieldItem_ && !longfieldItem_->value.isEmpty())
        room_->welcome = longfieldItem_->value;
    if (qqGroupItem_ && !qqGroupItem_->value.isEmpty())
        room_->qqGroup = qqGroupItem_->value;
    startRoomRequest(Task::Create);
    room_->addFamily();
}

void NewManageRoomViewController::delFamily() {
    if (!room_)
        return;
    // On success onRoomStatus does nothing more for this task; only a failure is shown to the
    // user.
    startRoomRequest(Task::Dissolve);
    room_->delFamily();
}
