/*
 * The second registration step: a form for head image, gender, relationship, signature, place and
 * birthday that can be saved or skipped. initView() builds the controls and fills some of them
 * from the session's account; the picture and the birthday are kept in face_ and birthdayDate_,
 * while the other entries are read from the controls when 完成 is pressed. finishRegister() saves
 * through a copy of the session's account, and both a successful save and a skip end in leave(),
 * which pops past the login and registration screens.
 */
#include "Register2ViewController.h"

#include "Account.h"
#include "AccountUi.h"
#include "ActionSheet.h"
#include "BirthdayPicker.h"
#include "Button.h"
#include "ContextError.h"
#include "Image.h"
#include "ImagePicker.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "Layer.h"
#include "NavigationController.h"
#include "ProfileForm.h"
#include "ProfileSaver.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SystemLog.h"
#include "TapGestureRecognizer.h"
#include "TextField.h"
#include "TextView.h"
#include "UIAsyncImageView.h"

namespace {
// The sheet's tag records whether it was opened with the 清除图片 button, which shifts the index of
// the other two.
constexpr int kSheetWithImage = 1;
constexpr int kSheetWithoutImage = 2;
constexpr double kHeadSize = 140;
constexpr int kMaxPlaceChars = 64;

}  // namespace

Register2ViewController::Register2ViewController(QObject *parent)
    : KBaseViewController(parent), saver_(new ProfileSaver(this)), birthday_(new BirthdayPicker(this)) {}

// Runs before the members are destroyed, so the saver lets go of account_ while that account still
// exists.
Register2ViewController::~Register2ViewController() { cancelRequest(); }

BirthdayPicker *Register2ViewController::birthdayPicker() const { return birthday_; }

// Cancelling the saver also drops its callback, so saveEnded() does not run for a save stopped
// here.
void Register2ViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (saver_)
        saver_->cancel();
}

void Register2ViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    initView();
    skipButton_ = AccountUi::barButton(QStringLiteral("跳过"));
    skipButton_->addTarget(this, [this](ui::Control *) { skipRegister(); }, ui::ControlEventTouchUpInside);
    AccountUi::installBar(this, QStringLiteral("让更多的人了解你"), skipButton_);
}

void Register2ViewController::initView() {
    ui::View *root = view();
    const double w = root->width();
    headImageView_ = new UIAsyncImageView(QRectF(20, 60, 80, 80));
    headImageView_->setBackgroundColor(QColor(235, 235, 240));
    root->addSubview(headImageView_);
    // A button of the same frame is laid over the picture to take its taps.
    auto *pick = new ui::Button(headImageView_->frame());
    pick->addTarget(this, [this](ui::Control *) { selectHeadImage(); }, ui::ControlEventTouchUpInside);
    root->addSubview(pick);

    genderSegment_ = new KUISegmentControlView(QRectF(120, 75, 150, 44));
    root->addSubview(genderSegment_);
    ProfileForm::setupGender(genderSegment_, 0);

    const QList<ui::Button *> relations = ProfileForm::relationButtons(root, 155);
    for (ui::Button *b : relations)
        b->addTarget(this, &Register2ViewController::isSingle, ui::ControlEventTouchUpInside);
    isSingleButton_ = relations[0];
    notSingleButton_ = relations[1];
    secretButton_ = relations[2];
    // This choice stands only when there is no session account or its relationship code is outside
    // 0 to 2; otherwise showHeld() below replaces it.
    ProfileForm::selectRelation(relations, ProfileForm::Single);

    signTextView_ = new ui::TextView(QRectF(20, 200, w - 40, 70));
    signTextView_->setBackgroundColor(Qt::white);
    AccountUi::frameBorder(signTextView_);
    root->addSubview(signTextView_);
    locationTextView_ = AccountUi::framedField(root, QRectF(20, 280, w - 40, 40), QRectF(25, 281, w - 50, 38),
                                               QStringLiteral("所在地"), nullptr, kMaxPlaceChars);
    birthdayLabel_ = ProfileForm::birthdayBox(root, QRectF(20, 330, w - 40, 40));
    birthdayLabel_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) {
        fnd::systemLog(QStringLiteral(">>>>>>label"));
        birthdayTap();
    }));

    finishButton_ = new ui::Button(QRectF(20, 390, w - 40, 40));
    finishButton_->setTitle(QStringLiteral("完成"));
    finishButton_->setTitleColor(Qt::white);
    finishButton_->setBackgroundColor(QColor(230, 70, 90));
    finishButton_->layer()->setCornerRadius(4);
    finishButton_->addTarget(this, [this](ui::Control *) { finishRegister(); }, ui::ControlEventTouchUpInside);
    root->addSubview(finishButton_);

    // The form opens on what the new account holds, so what it shows chosen is what the account
    // keeps when the person skips; 完成 saves what it shows then.
    if (const Account *held = Session::sharedSession()->account()) {
        ProfileForm::showHeld(genderSegment_, relations, *held);
        // An empty or malformed birthday parses to an invalid date, which shows as 生日 and is left
        // out of the save.
        birthdayDate_ = QDate::fromString(held->birthday(), QStringLiteral("yyyy-MM-dd"));
        ProfileForm::showBirthday(birthdayLabel_, birthdayDate_);
    }

    // A tap on the background closes the keyboard (the head image keeps its own tap).
    auto *tap = new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { hideKeyBorad(); });
    tap->setCancelsTouchesInView(false);
    root->addGestureRecognizer(tap);
}

void Register2ViewController::hideKeyBorad() {
    if (signTextView_)
        signTextView_->resignFirstResponder();
    if (locationTextView_)
        locationTextView_->resignFirstResponder();
}

// Callers go by the buttons' tags, so the order here carries no meaning.
QList<ui::Button *> Register2ViewController::relationButtons() const {
    return {isSingleButton_, notSingleButton_, secretButton_};
}

// Turns the tag of the tapped button into the account's code: 1 to Single, 2 to NotSingle, 3 to
// Secret. A null sender counts as tag 0 and is ignored.
void Register2ViewController::isSingle(ui::Control *sender) {
    const int tag = sender ? sender->tag() : 0;
    if (tag < 1 || tag > 3)
        return;
    ProfileForm::selectRelation(relationButtons(), tag == 1   ? ProfileForm::Single
                                                   : tag == 2 ? ProfileForm::NotSingle
                                                              : ProfileForm::Secret);
}

void Register2ViewController::birthdayTap() {
    hideKeyBorad();
    // The guarded pointer covers a date chosen after this screen is gone. The chosen date is kept
    // as a QDate as well as shown, because the save reads birthdayDate_ and not the label's words.
    QPointer<Register2ViewController> self(this);
    birthday_->show(view(), birthdayDate_, [self](const QDate &date) {
        if (!self)
            return;
        self->birthdayDate_ = date;
        ProfileForm::showBirthday(self->birthdayLabel_, date);
    });
}

// Nothing is sent, so entries made in the form are dropped and the session's account stays as it
// was.
void Register2ViewController::skipRegister() {
    hideKeyBorad();
    birthday_->hide();
    leave();
}

void Register2ViewController::finishRegister() {
    hideKeyBorad();
    birthday_->hide();
    // A second press must stop here: replacing account_ below would destroy the account the saver
    // still points to.
    if (saver_->isSaving())
        return;
    const Account *current = Session::sharedSession()->account();
    // The save works on a copy, so the session's account is not altered by an attempt that fails.
    // The copy is also what fields() compares the city and birthday with. It is held in a member
    // because the saver keeps only a raw pointer to it.
    account_ = std::make_unique<Account>();
    if (current)
        account_->assignFrom(*current);
    ProfileForm::Entries entries;
    entries.gender = ProfileForm::genderCode(genderSegment_);
    entries.signature = signTextView_->text();
    entries.city = locationTextView_->text();
    entries.birthday = birthdayDate_;
    entries.single = ProfileForm::relation(relationButtons());
    entries.face = face_;
    common::showActivityIndicatorWithTime(this, 10);
    QPointer<Register2ViewController> self(this);
    saver_->save(account_.get(), ProfileForm::fields(entries, *account_), [self](bool saved) {
        if (self)
            self->saveEnded(saved);
    });
}

void Register2ViewController::saveEnded(bool saved) {
    common::hideActvityIndicator(this);
    if (!saved) {
        // account_ is replaced only by the next press of 完成, so it still carries the error of this
        // attempt. The form stays open for another try.
        AccountUi::toast(ContextError::errorString(account_->error().code()));
        return;
    }
    AccountUi::toast(AccountUi::localized(QStringLiteral("Success Of Change The Profile")));
    leave();
}

void Register2ViewController::leave() {
    // The registration is over: back to where the login was opened, the first screen under this
    // one that is no step of the login or the registration (a post and its player stay).
    ui::NavigationController *nav = navigationController();
    if (!nav)
        return;
    // These are matched against screenClassName(), so a new or renamed login or registration
    // screen has to be entered here, or leave() would stop on it.
    static const QStringList kSteps{QStringLiteral("LoginViewController"), QStringLiteral("LoginSonvelaViewController"),
                                    QStringLiteral("RegisterViewController"),
                                    QStringLiteral("VerificationViewController")};
    const QList<ui::ViewController *> stack = nav->viewControllers();
    // Walks down from the screen just below this one. With Home, Post, LoginViewController,
    // RegisterViewController and this screen on the stack, i starts at 3, passes 3 and 2, and pops
    // to Post at 1. A screen that is no KBaseViewController also counts as a place to stop. If
    // this screen is not on the stack, indexOf gives -1, the loop is skipped and the root is
    // shown.
    for (int i = int(stack.indexOf(this)) - 1; i >= 0; --i) {
        auto *screen = qobject_cast<KBaseViewController *>(stack[i]);
        if (!screen || !kSteps.contains(screen->screenClassName())) {
            nav->popToViewController(stack[i], true);
            return;
        }
    }
    nav->popToRootViewControllerAnimated(true);
}

void Register2ViewController::selectHeadImage() {
    hideKeyBorad();
    // Judged by the picture on show, so the button to clear it is offered only when there is one.
    const bool hasImage = headImageView_ && !headImageView_->image().isNull();
    ui::ActionSheet *sheet =
        hasImage ? new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("清除图片"),
                                       {QStringLiteral("从相册选择"), QStringLiteral("拍照")})
                 : new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QString(),
                                       {QStringLiteral("从相册选择"), QStringLiteral("拍照")});
    sheet->setTag(hasImage ? kSheetWithImage : kSheetWithoutImage);
    sheet->showInView(view());
}

void Register2ViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    fnd::systemLog(QStringLiteral("%1").arg(buttonIndex));
    // With a picture, 0 clears it, 1 opens the album and 2 the camera; without one, 0 is the album
    // and 1 the camera. Any other index does nothing.
    const int first = sheet->tag() == kSheetWithImage ? 1 : 0;
    if (sheet->tag() == kSheetWithImage && buttonIndex == 0) {
        // The stored image goes along with the shown one; otherwise the next save would still send
        // it.
        face_ = QImage();
        if (headImageView_)
            headImageView_->setImage(ui::Image());
    } else if (buttonIndex == first) {
        OpenPhoLibray(this);
    } else if (buttonIndex == first + 1) {
        OpenCanmera(this);
    }
}

void Register2ViewController::didFinishPickingMediaWithInfo(ImagePicker *, const fnd::Value &info) {
    QImage picked;
    picked.loadFromData(info.dataForKey(QStringLiteral("editedImage")));
    // Data that cannot be decoded leaves the earlier picture in place.
    if (picked.isNull() || !headImageView_)
        return;
    // The picture is forced to 140 by 140, so one that is not square is stretched. This reduced
    // copy is both shown and sent, not the original.
    face_ = picked.scaled(int(kHeadSize), int(kHeadSize), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    headImageView_->setImage(ui::Image(face_));
}
