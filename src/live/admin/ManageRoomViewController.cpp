/*
 * Shows and edits the user's own room, and in create mode finishes a room just made. The views are
 * built first, then the room is loaded and copied into them; edits stay in the views, apart from
 * the mode, until saving writes them back to the room and sends it. One room object carries both
 * load and save, and the current task tells the shared status handler which of them ended. Until a
 * load has succeeded, saving and the white list are blocked. A new cover waits as JPEG bytes
 * beside the room and goes along with the next save.
 */
#include "ManageRoomViewController.h"

#include "Account.h"
#include "AlertView.h"
#include "Button.h"
#include "ContextError.h"
#include "CoverPicture.h"
#include "CropImageViewController.h"
#include "Font.h"
#include "Image.h"
#include "ImagePicker.h"
#include "ImageRowPicking.h"
#include "Label.h"
#include "RequestStatus.h"
#include "RoomAnnouncement.h"
#include "Room.h"
#include "SNSCenter.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "Session.h"
#include "Switch.h"
#include "TapGestureRecognizer.h"
#include "TextField.h"
#include "TextView.h"
#include "Touch.h"
#include "UIAsyncImageView.h"
#include "iVelum.h"

#include <QBuffer>

namespace {

constexpr double kOlderPageHeight = 628;
constexpr double kOlderRow = 45;        // one row of the page; show mode opens or closes one
// How far the whole page moves up while the notice or the password is edited.
constexpr double kOlderKeyboardLift = 110;
// Compared with QString::size(), which counts UTF-16 units: a character outside the basic plane
// takes two of the 20.
constexpr int kOlderMaxName = 20;

void say(const QString &text) { iVelum::makeText(text)->show(); }

// A box of the page: rounded, with a faint outline.
ui::View *boxIn(ui::View *parent, const QRectF &frame) {
    auto *v = new ui::View(frame);
    v->setBackgroundColor(Qt::white);
    v->layer()->setCornerRadius(4);
    v->layer()->setBorderWidth(0.5);
    v->layer()->setBorderColor(QColor(0, 0, 0, 51));
    parent->addSubview(v);
    return v;
}

ui::Label *labelIn(ui::View *parent, const QRectF &frame, const QString &text, double size = 15) {
    auto *l = new ui::Label(frame);
    l->setText(text);
    l->setFont(ui::Font::systemFontOfSize(size));
    parent->addSubview(l);
    return l;
}

// The button merely has a picture for each state; ticking is done by SettingPasswordAndMic().
ui::Button *checkBox(ui::View *parent, const QRectF &frame, const QString &title) {
    auto *b = new ui::Button(frame);
    b->setImage(ui::Image::named(QStringLiteral("checkbox")));
    b->setImage(ui::Image::named(QStringLiteral("checkbox_selected")), ui::ControlStateSelected);
    b->setTitle(title);
    b->setTitleColor(QColor(60, 60, 60));
    b->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    parent->addSubview(b);
    return b;
}

// Gives a null image when the bytes cannot be decoded, which jpegAt() turns into an empty array.
QImage imageOfJpeg(const QByteArray &jpeg) { return QImage::fromData(jpeg, "JPEG"); }

QByteArray jpegAt(const QImage &image, int quality) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the picture is brought to RGB32 first. A null image or a
    // failed write gives empty bytes, which the callers take as no picture.
    if (image.isNull() || !image.convertToFormat(QImage::Format_RGB32).save(&out, "JPEG", quality))
        return QByteArray();
    return bytes;
}

}  // namespace

ManageRoomViewController::ManageRoomViewController(QObject *parent) : KBaseViewController(parent) {}

ManageRoomViewController::~ManageRoomViewController() {
    // The room does not exist until the view has loaded.
    if (room_)
        room_->cancelRequest();
}

void ManageRoomViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    const fnd::Value setup = screenSetup();
    // The openers name the create mode.
    if (setup.value(QStringLiteral("isCreateNewRoom")).toBool())
        isCreateNewRoom_ = true;
    // The views must exist before the load starts, because getRoomId() disables the white list row
    // at once.
    buildViews();
    getRoomId();
}

void ManageRoomViewController::buildViews() {
    ui::View *content = view();
    content->setBackgroundColor(QColor(246, 242, 250));
    // A view without a size yet is laid out for 320, which makes the boxes 300 wide.
    const double w = content->bounds().width() > 0 ? content->bounds().width() : 320;
    backGroundView_ = new ui::ScrollView(content->bounds());
    backGroundView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // The height is fixed and leaves room for both layouts: without show mode the confirm button
    // ends at 485 + 44 = 529.
    backGroundView_->setContentSize(QSizeF(backGroundView_->frame().width(), kOlderPageHeight));
    content->addSubview(backGroundView_);
    const double bw = w - 20;

    // Name, id and cover.
    viewRoomInfo_ = boxIn(backGroundView_, QRectF(10, 10, bw, 100));
    roomImageView_ = new UIAsyncImageView(QRectF(10, 10, 80, 80));
    roomImageView_->setDefaultImage(ui::Image::named(QStringLiteral("videoDefault.jpg")));
    roomImageView_->setImageLoadStype(4);
    roomImageView_->setDefaultImage();
    roomImageView_->addTarget(this, &ManageRoomViewController::ChangeRoomPic, ui::ControlEventTouchUpInside);
    viewRoomInfo_->addSubview(roomImageView_);
    roomID_ = labelIn(viewRoomInfo_, QRectF(100, 12, bw - 110, 24), QString(), 13);
    roomName_ = new ui::TextField(QRectF(100, 50, bw - 150, 34));
    roomName_->setPlaceholder(QStringLiteral("请输入房间名称"));
    roomName_->setBorderStyle(ui::TextField::BorderRoundedRect);
    roomName_->setDelegate(this);
    viewRoomInfo_->addSubview(roomName_);
    editRoomName_ = new ui::Button(QRectF(bw - 46, 50, 40, 34));
    editRoomName_->setTitle(QStringLiteral("修改"));
    editRoomName_->setTitleColor(QColor(188, 38, 173));
    editRoomName_->addTarget(this, &ManageRoomViewController::onEditRoomNameClicked, ui::ControlEventTouchUpInside);
    viewRoomInfo_->addSubview(editRoomName_);

    // Notice.
    viewRoomnotice_ = boxIn(backGroundView_, QRectF(10, 120, bw, 100));
    labelIn(viewRoomnotice_, QRectF(10, 4, bw - 20, 22), QStringLiteral("房间公告"));
    noticeTextView_ = new ui::TextView(QRectF(10, 28, bw - 20, 66));
    noticeTextView_->setDelegate(this);
    viewRoomnotice_->addSubview(noticeTextView_);
    noticeDefaultLabel_ = labelIn(viewRoomnotice_, QRectF(14, 32, bw - 28, 20), QStringLiteral("请输入公告信息"), 13);
    noticeDefaultLabel_->setTextColor(QColor(170, 170, 170));
    noticeDefaultLabel_->setUserInteractionEnabled(false);

    // Show mode: the switch row, then the white list row (show) or the two check boxes (no show).
    // The page is laid out for show mode; leaving it opens one row.
    liveshowView_ = boxIn(backGroundView_, QRectF(10, 230, bw, 2 * kOlderRow));
    // The check boxes take two rows from the second one on and would reach 135, while the box is
    // 90 high in show mode; clipping keeps them inside during any layout.
    liveshowView_->setClipsToBounds(true);
    labelIn(liveshowView_, QRectF(10, 0, bw - 90, kOlderRow), QStringLiteral("开启演唱会功能"));
    liveshowButton_ = new ui::Switch(QRectF(bw - 89, 9, 79, 27));
    // Shared with the password switch; the handler goes by the sender.
    liveshowButton_->addTarget(this, &ManageRoomViewController::switchButton, ui::ControlEventValueChanged);
    liveshowView_->addSubview(liveshowButton_);
    allowMicUserlistView_ = new ui::Control(QRectF(0, kOlderRow, bw, kOlderRow));
    labelIn(allowMicUserlistView_, QRectF(10, 0, bw - 40, kOlderRow), QStringLiteral("允许排麦的用户名单"));
    labelIn(allowMicUserlistView_, QRectF(bw - 24, 0, 16, kOlderRow), QStringLiteral("›"), 20);
    allowMicUserlistView_->addTarget(this, &ManageRoomViewController::toWhiteListViewController, ui::ControlEventTouchUpInside);
    // Stays off until a load has filled the room, since the list screen needs its id.
    allowMicUserlistView_->setEnabled(false);
    liveshowView_->addSubview(allowMicUserlistView_);
    viewAllowMic_ = new ui::View(QRectF(0, kOlderRow, bw, 2 * kOlderRow));
    viewAllowMic_->setHidden(true);
    allowMic_ = checkBox(viewAllowMic_, QRectF(10, 0, bw - 20, kOlderRow), QStringLiteral("允许大家一起来点歌"));
    noticeButton_ = checkBox(viewAllowMic_, QRectF(10, kOlderRow, bw - 20, kOlderRow), QStringLiteral("仅允许我关注的人点歌"));
    allowMic_->addTarget(this, &ManageRoomViewController::SettingPasswordAndMic, ui::ControlEventTouchUpInside);
    noticeButton_->addTarget(this, &ManageRoomViewController::SettingPasswordAndMic, ui::ControlEventTouchUpInside);
    liveshowView_->addSubview(viewAllowMic_);

    // Password.
    viewSetPassword_ = boxIn(backGroundView_, QRectF(10, 330, bw, 2 * kOlderRow));
    labelIn(viewSetPassword_, QRectF(10, 0, bw - 90, kOlderRow), QStringLiteral("房间加密"));
    setPassword_ = new ui::Switch(QRectF(bw - 89, 9, 79, 27));
    setPassword_->addTarget(this, &ManageRoomViewController::switchButton, ui::ControlEventValueChanged);
    viewSetPassword_->addSubview(setPassword_);
    roomPassword_ = new ui::TextField(QRectF(10, kOlderRow + 5, bw - 20, 34));
    roomPassword_->setPlaceholder(QStringLiteral("请输入房间密码"));
    roomPassword_->setBorderStyle(ui::TextField::BorderRoundedRect);
    roomPassword_->setKeyboardType(ui::TextField::KeyboardDecimalPad);
    roomPassword_->setDelegate(this);
    // Opened by the password switch, or by a loaded room that has a password.
    roomPassword_->setEnabled(false);
    viewSetPassword_->addSubview(roomPassword_);

    confirmButton_ = new ui::Button(QRectF(10, 440, bw, 44));
    confirmButton_->setBackgroundColor(QColor(188, 38, 173));
    confirmButton_->setTitleColor(Qt::white);
    confirmButton_->layer()->setCornerRadius(4);
    confirmButton_->addTarget(this, &ManageRoomViewController::SettingSave, ui::ControlEventTouchUpInside);
    backGroundView_->addSubview(confirmButton_);

    // A tap beside the controls closes the keyboard; shouldReceiveTouch() keeps this recognizer
    // away from taps on the controls it lists.
    auto *tap = new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { hideKeyBord(); });
    tap->setDelegate(this);
    backGroundView_->addGestureRecognizer(tap);
}

void ManageRoomViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, true);
    setTitle(isCreateNewRoom_ ? QStringLiteral("现场秀创建成功") : QStringLiteral("管理"));
    confirmButton_->setTitle(isCreateNewRoom_ ? QStringLiteral("立即进入") : QStringLiteral("保存设置"));
    // A load cut off while the crop, the white list or a picker covered the form starts again.
    if (!loaded_ && task_ == Task::None)
        getRoomId();
}

void ManageRoomViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    // Clearing the task lets the next appearance load again and a new save begin. Should a late
    // status still arrive, onStatus() finds no task and leaves the form as it is.
    if (room_ && task_ != Task::None) {
        room_->cancelRequest();
        task_ = Task::None;
        common::hideActvityIndicator(this);
    }
}

// ---- load ----

void ManageRoomViewController::startRequest(Task task) {
    // Set before the request goes out, because onStatus() learns from it what has ended. Callers
    // start the actual request after this, with the observer already in place.
    task_ = task;
    QPointer<ManageRoomViewController> self(this);
    room_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(int(c.newValue.toInt64()));
    });
}

void ManageRoomViewController::getRoomId() {
    // The old room is about to be destroyed, so its request is stopped first.
    if (room_)
        room_->cancelRequest();
    room_ = std::make_unique<Room>();
    // Until the new room is filled, SettingSave(), editRoom() and the white list row refuse to act
    // on it.
    loaded_ = false;
    allowMicUserlistView_->setEnabled(false);
    startRequest(Task::Load);
    room_->getRoomId();
    common::showActivityIndicator(this);
}

void ManageRoomViewController::onStatus(int status) {
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    // The task is taken and cleared before anything else: a pop further down brings on
    // viewWillDisappear(), which would otherwise cancel and clean up a request that has already
    // ended.
    const Task task = task_;
    task_ = Task::None;
    common::hideActvityIndicator(this);
    const bool ok = status == requeststatus::kFinished;
    if (task == Task::Load) {
        if (!ok) {
            say(ContextError::errorStringFromError(room_->error()));
            return;
        }
        // Set on success alone, so after a failed load the form stays blocked and the next
        // appearance tries again.
        loaded_ = true;
        updateRoomView();
        sendThirdPlat();
        return;
    }
    if (task != Task::Save)
        return;
    // 622: the server kept the room as it was (nothing changed). A room just made is then
    // already what the form shows, so creating it still ends in the room.
    const bool unchanged = !ok && room_->error().code() == 622;
    // Three outcomes: an ordinary error says so and keeps the form open; code 622 while editing
    // closes the form and shows the message; code 622 while creating passes on to the success path
    // below.
    if (!ok && !(unchanged && isCreateNewRoom_)) {
        if (unchanged)
            common::popView(this);
        say(ContextError::errorStringFromError(room_->error()));
        return;
    }
    // The room as saved: a new cover is not sent twice.
    room_->setData(QByteArray());
    tempImage_.clear();
    if (isCreateNewRoom_) {
        say(QStringLiteral("创建现场秀成功"));
        // The account gets a copy of its own, since room_ belongs to this screen and is destroyed
        // with it.
        if (Account *account = Session::sharedSession()->account())
            account->setRoom(std::shared_ptr<Room>(room_->copy()));
        common::popViewWithoutAnimation(this);
        runAction();
    } else {
        say(QStringLiteral("更新现场秀成功"));
        common::popView(this);
    }
}

void ManageRoomViewController::updateRoomView() {
    QString cover = room_->imgpathNormal;
    // A room without a cover shows the small face of the account instead.
    if (cover.isEmpty())
        if (Account *account = Session::sharedSession()->account())
            cover = account->face_small();
    // A cover picked but not yet saved stays in view when a later load fills the form.
    if (tempImage_.isEmpty())
        roomImageView_->LoadImage(cover, roomImageView_->defaultImage());
    roomID_->setText(room_->rid);
    roomName_->setText(room_->name);
    noticeTextView_->setText(room_->welcome);
    noticeDefaultLabel_->setHidden(!room_->welcome.isEmpty());
    // 0 clears both boxes, 1 and 2 tick one each; a value outside this range leaves them as they
    // were.
    if (room_->allowMic >= 0 && room_->allowMic <= 2) {
        allowMic_->setSelected(room_->allowMic == 1);
        noticeButton_->setSelected(room_->allowMic == 2);
    }
    liveshowButton_->setOn(room_->isShowRoom());
    // Fits the layout to the loaded mode; room_ must be set by now, as the room type is written
    // there too.
    showLiveShowView(liveshowButton_->isOn());
    allowMicUserlistView_->setEnabled(true);
    setPassword_->setOn(room_->needPwd);
    // A password is shown, and its field opened, only while the room uses one.
    roomPassword_->setText(room_->needPwd ? room_->password : QString());
    roomPassword_->setEnabled(room_->needPwd);
    // The mode as loaded, which SettingSave() compares with the switch to find out whether it was
    // changed.
    isModeOn_ = liveshowButton_->isOn();
}

void ManageRoomViewController::showLiveShowView(bool on) {
    // Each change moves the rows below by one row; a repeat of the shown layout moves nothing.
    if (on == showLayout_) {
        // The type is written even when nothing moves, because room_ may be a new object under an
        // unchanged layout.
        room_->roomtype = on ? QStringLiteral("show") : QStringLiteral("user");
        return;
    }
    showLayout_ = on;
    // Leaving show mode gives +45: the show box grows from 90 to 135, the password box goes from
    // 330 to 375 and the confirm button from 440 to 485. Returning gives -45 and restores them.
    // The moves are relative, so they are right only if each change is applied once.
    const double delta = on ? -kOlderRow : kOlderRow;
    allowMicUserlistView_->setHidden(!on);
    viewAllowMic_->setHidden(on);
    QRectF password = viewSetPassword_->frame();
    password.translate(0, delta);
    viewSetPassword_->setFrame(password);
    QRectF show = liveshowView_->frame();
    show.setHeight(show.height() + delta);
    liveshowView_->setFrame(show);
    QRectF confirm = confirmButton_->frame();
    confirm.translate(0, delta);
    confirmButton_->setFrame(confirm);
    room_->roomtype = on ? QStringLiteral("show") : QStringLiteral("user");
}

// ---- controls ----

void ManageRoomViewController::switchButton(ui::Control *sw) {
    // Must come before the password branch: it takes the focus from all fields and drops the lift,
    // which focusing the password field then sets up again.
    hideKeyBord();
    if (sw == liveshowButton_) {
        // A room that may not show gives its reason and the switch goes back. Returning here
        // leaves layout and room type untouched.
        if (liveshowButton_->isOn() && room_ && !room_->canShow) {
            say(room_->showMsg);
            liveshowButton_->setOn(false);
            return;
        }
        if (room_)
            showLiveShowView(liveshowButton_->isOn());
    } else if (sw == setPassword_) {
        if (setPassword_->isOn()) {
            roomPassword_->setEnabled(true);
            roomPassword_->becomeFirstResponder();
        } else {
            // Switching off discards what was typed; switching on again starts with an empty
            // field, which SettingSave() will not accept.
            roomPassword_->setText(QString());
            roomPassword_->resignFirstResponder();
            roomPassword_->setEnabled(false);
        }
    }
}

void ManageRoomViewController::SettingPasswordAndMic(ui::Control *box) {
    hideKeyBord();
    // The boxes exclude each other, yet both may be off. Ticking the second clears the first;
    // tapping the second again leaves none ticked, which is saved as 0.
    box->setSelected(!box->isSelected());
    if (box->isSelected())
        (box == allowMic_ ? noticeButton_ : allowMic_)->setSelected(false);
}

void ManageRoomViewController::onEditRoomNameClicked() { roomName_->becomeFirstResponder(); }

void ManageRoomViewController::toWhiteListViewController() {
    if (!room_ || !loaded_)
        return;
    // The list screen builds its own room from this dictionary, so the two screens share no
    // object.
    common::pushView(this, ScreenFactory::create(QStringLiteral("LiveRoomAllowMicUsersViewController"),
                                                 fnd::Value{{"room", room_->toDict()}, {"nib", QString("LiveRoomAllowMicUsersViewController")}}));
}

bool ManageRoomViewController::shouldChangeCharactersInRange(ui::TextField *field, int, int, const QString &text) {
    if (field != roomPassword_)
        return true;
    static const QString allowed = QStringLiteral("0123456789.\n");
    // One foreign character refuses the whole insertion: pasting "12a" adds nothing. Deleting
    // brings an empty text, for which the loop does not run, and is allowed.
    for (const QChar c : text)
        if (!allowed.contains(c))
            return false;
    return true;
}

void ManageRoomViewController::moveUp(bool scrollToTop) {
    // The notice box starts at 120. With the page at its top and lifted by 110 it stands at 10,
    // still in sight; from a scrolled position it could be pushed out.
    if (scrollToTop)
        backGroundView_->setContentOffset(QPointF(0, 0));
    // An absolute shift, not added to the current one, so going from one field to another does not
    // lift the page twice.
    backGroundView_->setTransform(QTransform::fromTranslate(0, -kOlderKeyboardLift));
}

void ManageRoomViewController::textFieldDidBeginEditing(ui::TextField *field) {
    // The name field starts at 60 on the page, and a lift of 110 would take it out of sight, so it
    // does not ask for one.
    if (field == roomPassword_)
        moveUp(false);
}

void ManageRoomViewController::textViewDidBeginEditing(ui::TextView *) { moveUp(true); }

// The hint is a separate label over the text view, so it has to be hidden and shown by hand as the
// text changes.
void ManageRoomViewController::textViewDidChange(ui::TextView *view) { noticeDefaultLabel_->setHidden(!view->text().isEmpty()); }

void ManageRoomViewController::hideKeyBord() {
    // Which field has the focus is not tracked, so all three are asked to give it up; the identity
    // transform then puts the page back.
    noticeTextView_->resignFirstResponder();
    roomName_->resignFirstResponder();
    roomPassword_->resignFirstResponder();
    backGroundView_->setTransform(QTransform());
}

// Each control is asked in its own coordinates, so the test holds while the page is scrolled or
// lifted.
bool ManageRoomViewController::shouldReceiveTouch(ui::GestureRecognizer *, const ui::Touch &touch) {
    // The controls on the page get their own taps.
    for (ui::View *control : {static_cast<ui::View *>(noticeButton_), static_cast<ui::View *>(confirmButton_),
                              static_cast<ui::View *>(editRoomName_), static_cast<ui::View *>(allowMic_),
                              static_cast<ui::View *>(setPassword_), static_cast<ui::View *>(roomImageView_),
                              static_cast<ui::View *>(allowMicUserlistView_)})
        if (control->pointInside(touch.locationInView(control)))
            return false;
    return true;
}

// ---- cover ----

void ManageRoomViewController::ChangeRoomPic() {
    // Also puts the lifted page back before the sheet with the picture sources comes up.
    hideKeyBord();
    ImageRowPicking::showSourceSheet(this, view(), QString());
}

void ManageRoomViewController::clickedButtonAtIndex(ui::ActionSheet *, int buttonIndex) {
    // 0 is the photo library and 1 the camera; another index closes the sheet with no effect.
    // Either picker reports to didFinishPickingMediaWithInfo().
    if (buttonIndex == 0)
        OpenPhoLibray(this);
    else if (buttonIndex == 1)
        OpenCanmera(this);
}

void ManageRoomViewController::setCover(const QByteArray &jpeg) {
    // Non-empty bytes here mark a cover still to be saved: SettingSave() sends them,
    // updateRoomView() keeps the preview, and a finished save clears them.
    tempImage_ = jpeg;
    roomImageView_->setImage(ui::Image::fromData(jpeg));
}

void ManageRoomViewController::didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) {
    // A missing picker becomes -1, which matches neither source and ends the method.
    const int source = picker ? picker->sourceType() : -1;
    if (source != ImagePicker::PhotoLibrary && source != ImagePicker::Camera)
        return;
    // A library picture is taken whole, as the crop screen follows. A camera picture is taken as
    // edited in the picker, and as the original when there is no edited one.
    const char *key = source == ImagePicker::PhotoLibrary ? "originalImage" : "editedImage";
    fnd::Value picked = info.value(QLatin1String(key));
    if (!picked.isData())
        picked = info.value(QStringLiteral("originalImage"));
    // Sized and decoded once, capped: an unusable file keeps the cover there was.
    QString error;
    const QByteArray jpeg = CoverPicture::jpegFromPicked(picked.toData(), &error);
    if (jpeg.isEmpty()) {
        say(error);
        return;
    }
    // A camera picture becomes the cover at once; one from the library has to pass the crop screen
    // first.
    if (source == ImagePicker::Camera) {
        setCover(jpeg);
        return;
    }
    auto *crop = qobject_cast<CropImageViewController *>(
        ScreenFactory::create(QStringLiteral("CropImageViewController"), fnd::Value{{"nib", QString("CropImageViewController")}}));
    if (!crop)
        return;
    crop->setCropImage(ui::Image(imageOfJpeg(jpeg)));
    // The crop screen keeps this callback, so it refers to the form weakly.
    QPointer<ManageRoomViewController> self(this);
    crop->setCropImageFinish([self](const ui::Image &cropped) {
        if (!self)
            return;
        // A crop that gives no usable picture yields empty bytes, and the former cover stays.
        const QByteArray bytes = jpegAt(cropped.qimage(), 50);
        if (!bytes.isEmpty())
            self->setCover(bytes);
    });
    common::pushView(this, crop);
}

// ---- save ----

void ManageRoomViewController::SettingSave() {
    hideKeyBord();
    // Nothing loaded, nothing to save: a save without the room's id would make a stray edit.
    if (!room_ || !loaded_ || task_ != Task::None)
        return;
    const QString name = roomName_->text();
    // Accepts 1 to 20 units. These checks come before the fields are copied, so a refused form
    // leaves the name, notice and password in room_ as they were.
    if (name.isEmpty() || name.size() > kOlderMaxName) {
        say(name.isEmpty() ? QStringLiteral("房间名字不能为空") : QStringLiteral("房间名字不能大于20个文字"));
        roomName_->becomeFirstResponder();
        return;
    }
    if (setPassword_->isOn() && roomPassword_->text().isEmpty()) {
        say(QStringLiteral("房间密码不能为空"));
        roomPassword_->becomeFirstResponder();
        return;
    }
    // Empty data stands for no new cover. Otherwise the bytes are encoded once more, at 100, to
    // lose little beyond the earlier compression.
    room_->setData(tempImage_.isEmpty() ? QByteArray() : jpegAt(imageOfJpeg(tempImage_), 100));
    room_->name = name;
    room_->welcome = noticeTextView_->text();
    // The reverse of what updateRoomView() does with the boxes. They keep their ticks while show
    // mode hides them, so the choice is saved in that mode as well.
    room_->allowMic = allowMic_->isSelected() ? 1 : (noticeButton_->isSelected() ? 2 : 0);
    room_->needPwd = setPassword_->isOn();
    // With the switch off the password in the room is left alone, and needPwd alone says that none
    // is in use.
    if (room_->needPwd)
        room_->password = roomPassword_->text();
    // Compared with the loaded mode, not with the last tap: switching off and on again counts as
    // no change and saves without asking.
    if (liveshowButton_->isOn() == isModeOn_) {
        editRoom();
        return;
    }
    // The form is already copied into room_ at this point. Cancelling sends nothing, and the next
    // save copies the fields afresh.
    modeAlert_ = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("切换房间模式后, 所有排麦将被清空"), this,
                                   QStringLiteral("确定"), {QStringLiteral("取消")});
    modeAlert_->show();
}

void ManageRoomViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    // Index 0 is 确定; another answer, or another alert, saves nothing.
    if (alert == modeAlert_ && buttonIndex == 0)
        editRoom();
}

void ManageRoomViewController::editRoom() {
    // Checked again because the alert is answered later than SettingSave() ran, and by then a
    // request may be running or the room may be loading anew.
    if (!room_ || !loaded_ || task_ != Task::None)
        return;
    startRequest(Task::Save);
    room_->editRoomInfo();
    common::showActivityIndicator(this);
}

ui::AlertView *ManageRoomViewController::modeAlert() const { return modeAlert_; }

// ---- announcement ----

void ManageRoomViewController::sendThirdPlat() {
    // One announcement per made room, and only for a room being made.
    if (!isCreateNewRoom_ || announced_ || !room_ || room_->rid.isEmpty())
        return;
    // Raised before sending, so a further successful load does not announce the room again.
    announced_ = true;
    snsCenter_ = RoomAnnouncement::send(*room_);
}
