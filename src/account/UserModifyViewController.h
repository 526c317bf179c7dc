#pragma once
// The own-profile editor: head image, nickname, gender, birthday with its star sign, city,
// relationship status and signature, saved in one request. As "信息确认" (isNew) it completes
// the profile of an account a platform login has just created, pre-filled from the platform.
// A save posts "notif_profile_modified" with {"old": three face URLs, "new": three face URLs}
// as its user information (a new user's save asks the platform notifications instead).

#include "ImagePickerDelegate.h"
#include "KBaseViewController.h"
#include "KUISegmentControlView.h"
#include "ScrollView.h"
#include "TextView.h"
#include "UIAsyncImageView.h"
#include "ScrollViewDelegate.h"
#include "TextFieldDelegate.h"
#include "TextViewDelegate.h"

#include <QImage>
#include <QPointer>
#include <QStringList>

#include <memory>

class Account;
class BirthdayPicker;
class CheckLegal;
class ProfileSaver;
class KSNSCenter;
class KUISegmentControlView;
class UIAsyncImageView;
namespace fnd {
struct KeyChange;
}
namespace ui {
class Button;
class DatePicker;
class ImageView;
class Label;
class ScrollView;
class TextField;
class TextView;
class View;
}

class UserModifyViewController : public KBaseViewController,
                                 public ui::TextFieldDelegate,
                                 public ui::TextViewDelegate,
                                 public ui::ScrollViewDelegate,
                                 public ImagePickerDelegate {
    Q_OBJECT
public:
    static constexpr int kTagHeadImage = 3;
    static constexpr int kTagSave = 8;

    explicit UserModifyViewController(QObject *parent = nullptr);
    ~UserModifyViewController() override;

    // The account edited (a copy is kept); set before the view loads. Without one the screen
    // set-up's "account", else the session's account, is edited.
    void setAccountAPI(const Account &account);
    Account *accountAPI() const { return accountAPI_.get(); }
    void setIsNew(bool isNew) { isNew_ = isNew; }
    bool isNew() const { return isNew_; }
    void delayAction() { runAction(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    void cancelRequest() override;

    void loadProfileView();
    void changeBirthDayLabel(const QDate &date);
    void addDatePicker();
    void hideDatePicker();
    void tooBarButton(ui::Control *sender);
    void birthdayTap();
    void confirmTap();
    void showConfirmInfo();
    void hideKeyboard();
    void isSingleSelect(ui::Control *sender);
    void onButtonClick(ui::Control *sender);
    void follow();
    // Tests: the confirmation panel's direction is shared by every instance of the screen.
    static void resetConfirmPanel();

    // ---- delegates ----
    void textFieldDidBeginEditing(ui::TextField *field) override;
    void textFieldDidEndEditing(ui::TextField *field) override;
    bool textFieldShouldReturn(ui::TextField *field) override;
    void textViewDidBeginEditing(ui::TextView *textView) override;
    void textViewDidChange(ui::TextView *textView) override;
    void scrollViewWillBeginDragging(ui::ScrollView *scrollView) override;
    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) override;

    // ---- views and state (tests) ----
    ui::TextField *nickName() const { return nickName_; }
    ui::Label *nickNameErrorLabel() const { return nickNameErrorLabel_; }
    ui::TextView *signTextView() const { return signTextView_; }
    ui::Label *wordCountLabel() const { return m_labelWordCount; }
    ui::Label *birthdayLabel() const { return birthdayLabel_; }
    ui::TextField *locationTextField() const { return locationTextField_; }
    KUISegmentControlView *genderSegment() const { return genderSegment_; }
    ui::Button *singleButton() const { return single_; }
    ui::Button *notSingleButton() const { return notSingle_; }
    ui::Button *secretButton() const { return secretButton_; }
    ui::Button *finishButton() const { return finishButton_; }
    ui::DatePicker *datePicker() const;
    BirthdayPicker *birthdayPicker() const;
    ui::View *confirmView() const { return confirmView_; }
    bool isLegal() const { return isLegal_; }
    QString tempBirthday() const { return tempBirthday_; }
    QImage chosenImage() const { return m_imgChoose; }
    UIAsyncImageView *headImageView() const { return headImageView_; }

private:
    void myInit();
    void updateWordCount();
    void nicknameEnded();
    void checkStatus(const fnd::KeyChange &change);
    void saveEnded(bool saved);
    QList<ui::Button *> relationButtons() const;
    void showError(const QString &text, const QColor &color);
    fnd::Value profileFields() const;
    void adopt(const fnd::Value &dict, const Account &source);
    QStringList faces() const;

    std::unique_ptr<Account> accountAPI_;
    bool isNew_ = false;
    bool greeted_ = false;
    QImage m_imgChoose;
    std::unique_ptr<CheckLegal> m_checkLegal;
    std::unique_ptr<KSNSCenter> m_snsCenter;
    bool isLegal_ = true;
    int m_contentLength = 30;
    QString tempBirthday_;
    QStringList oldFaces, newFaces;
    QStringList sourceFaces_;
    QRectF confirmViewRect;
    int checkToken_ = 0;
    QPointer<ProfileSaver> saver_;
    QPointer<BirthdayPicker> birthday_;

    // Views go with the screen's view, which may be dropped before the screen.
    QPointer<ui::Button> finishButton_, startButton_, single_, notSingle_, secretButton_;
    QPointer<UIAsyncImageView> headImageView_;
    QPointer<ui::TextView> signTextView_;
    QPointer<KUISegmentControlView> genderSegment_;
    QPointer<ui::TextField> nickName_, locationTextField_;
    QPointer<ui::Label> userName_, nickNameErrorLabel_, birthdayLabel_, confirmLabel_, signTipsLabel_, m_labelWordCount;
    QPointer<ui::View> confirmView_, mainView_;
    QPointer<ui::ImageView> upOrDownImageView_;
    QPointer<ui::ScrollView> mainScrollView_;
};
