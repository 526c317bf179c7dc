#pragma once
// The second step of registration: gender, relationship status, head image, signature, location
// and birthday. It sends nothing; finishing or skipping only closes the keyboard.

#include "ActionSheetDelegate.h"
#include "ImagePickerDelegate.h"
#include "KBaseViewController.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "TextField.h"
#include "TextView.h"
#include "UIAsyncImageView.h"

#include <QPointer>

class KUISegmentControlView;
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

    void viewDidLoad() override;
    void initView();
    void hideKeyBorad();
    void skipRegister() { hideKeyBorad(); }
    void finishRegister() {}
    void isSingle(ui::Control *sender);
    void selectHeadImage();
    using KBaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) override;

    UIAsyncImageView *headImageView() const { return headImageView_; }
    ui::Button *isSingleButton() const { return isSingleButton_; }
    ui::Button *notSingleButton() const { return notSingleButton_; }
    ui::Button *secretButton() const { return secretButton_; }

private:
    QPointer<UIAsyncImageView> headImageView_;
    QPointer<ui::TextView> signTextView_;
    QPointer<KUISegmentControlView> genderSegment_;
    QPointer<ui::TextField> locationTextView_;
    QPointer<ui::Label> birthdayLabel_;
    QPointer<ui::Button> skipButton_, isSingleButton_, notSingleButton_, secretButton_;
};
