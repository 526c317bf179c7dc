#pragma once
// The second step of registration: head image, gender, relationship status, signature, location
// and birthday. It opens on the gender, relationship and birthday the new account holds. 完成
// saves what was entered as the new account's profile (the profile editor's save) and leaves the
// registration; 跳过 leaves it without saving.

#include "ImagePickerDelegate.h"
#include "KBaseViewController.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QPointer>

#include <memory>

class Account;
class BirthdayPicker;
class KUISegmentControlView;
class ProfileSaver;
class UIAsyncImageView;
namespace ui {
class Button;
class Control;
class Label;
class TextField;
class TextView;
}

class Register2ViewController : public KBaseViewController, public ImagePickerDelegate {
    Q_OBJECT
public:
    explicit Register2ViewController(QObject *parent = nullptr);
    ~Register2ViewController() override;

    void viewDidLoad() override;
    void cancelRequest() override;
    void initView();
    void hideKeyBorad();
    // Leaves the registration without saving.
    void skipRegister();
    // Saves the entered profile; leaves the registration once the server kept it.
    void finishRegister();
    void isSingle(ui::Control *sender);
    void birthdayTap();
    void selectHeadImage();
    using KBaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) override;

    UIAsyncImageView *headImageView() const { return headImageView_; }
    KUISegmentControlView *genderSegment() const { return genderSegment_; }
    ui::Button *isSingleButton() const { return isSingleButton_; }
    ui::Button *notSingleButton() const { return notSingleButton_; }
    ui::Button *secretButton() const { return secretButton_; }
    ui::Button *skipButton() const { return skipButton_; }
    ui::Button *finishButton() const { return finishButton_; }
    ui::TextView *signTextView() const { return signTextView_; }
    ui::TextField *locationField() const { return locationTextView_; }
    ui::Label *birthdayLabel() const { return birthdayLabel_; }
    BirthdayPicker *birthdayPicker() const;

private:
    void leave();
    void saveEnded(bool saved);
    QList<ui::Button *> relationButtons() const;

    QPointer<UIAsyncImageView> headImageView_;
    QPointer<ui::TextView> signTextView_;
    QPointer<KUISegmentControlView> genderSegment_;
    QPointer<ui::TextField> locationTextView_;
    QPointer<ui::Label> birthdayLabel_;
    QPointer<ui::Button> skipButton_, finishButton_, isSingleButton_, notSingleButton_, secretButton_;
    QPointer<ProfileSaver> saver_;
    QPointer<BirthdayPicker> birthday_;
    QDate birthdayDate_;
    QImage face_;
    std::unique_ptr<Account> account_;   // the copy of the session's account the save goes through
};
