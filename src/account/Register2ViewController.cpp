#include "Register2ViewController.h"

#include "AccountUi.h"
#include "ActionSheet.h"
#include "Button.h"
#include "Image.h"
#include "ImagePicker.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "Layer.h"
#include "SystemLog.h"
#include "TapGestureRecognizer.h"
#include "TextField.h"
#include "TextView.h"
#include "UIAsyncImageView.h"

#include <QImage>

namespace {
constexpr int kSheetWithImage = 1;
constexpr int kSheetWithoutImage = 2;
constexpr double kHeadSize = 140;

}  // namespace

Register2ViewController::Register2ViewController(QObject *parent) : KBaseViewController(parent) {}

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
    auto *pick = new ui::Button(headImageView_->frame());
    pick->addTarget(this, [this](ui::Control *) { selectHeadImage(); }, ui::ControlEventTouchUpInside);
    root->addSubview(pick);

    genderSegment_ = new KUISegmentControlView(QRectF(120, 75, 150, 44));
    genderSegment_->setItems({KUISegment::initWithData(ui::Image::named("register2_female.png"),
                                                       ui::Image::named("register2_female_selected.png"), QString(), QStringLiteral("女")),
                              KUISegment::initWithData(ui::Image::named("register2_male.png"),
                                                       ui::Image::named("register2_male_selected.png"), QString(), QStringLiteral("男"))});
    genderSegment_->setGap(0);
    genderSegment_->setup();
    genderSegment_->setSelectedSegmentIndex(0);
    root->addSubview(genderSegment_);

    const QStringList relations{QStringLiteral("单身"), QStringLiteral("非单身"), QStringLiteral("保密")};
    QPointer<ui::Button> *targets[] = {&isSingleButton_, &notSingleButton_, &secretButton_};
    for (int i = 0; i < 3; ++i) {
        auto *b = new ui::Button(QRectF(20 + i * 95, 155, 85, 30));
        b->setTag(i + 1);
        b->setTitle(relations[i]);
        b->setTitleColor(QColor(60, 60, 60));
        b->addTarget(this, &Register2ViewController::isSingle, ui::ControlEventTouchUpInside);
        AccountUi::frameBorder(b);
        root->addSubview(b);
        *targets[i] = b;
    }
    isSingleButton_->setSelected(true);

    signTextView_ = new ui::TextView(QRectF(20, 200, w - 40, 70));
    signTextView_->setBackgroundColor(Qt::white);
    AccountUi::frameBorder(signTextView_);
    root->addSubview(signTextView_);
    locationTextView_ = new ui::TextField(QRectF(20, 280, w - 40, 40));
    locationTextView_->setPlaceholder(QStringLiteral("所在地"));
    AccountUi::frameBorder(locationTextView_);
    root->addSubview(locationTextView_);
    birthdayLabel_ = new ui::Label(QRectF(20, 330, w - 40, 40));
    birthdayLabel_->setText(QStringLiteral("生日"));
    birthdayLabel_->setUserInteractionEnabled(true);
    AccountUi::frameBorder(birthdayLabel_);
    birthdayLabel_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) {
        fnd::systemLog(QStringLiteral(">>>>>>label"));
        hideKeyBorad();
    }));
    root->addSubview(birthdayLabel_);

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

void Register2ViewController::isSingle(ui::Control *sender) {
    const int tag = sender ? sender->tag() : 0;
    if (tag < 1 || tag > 3)
        return;
    isSingleButton_->setSelected(tag == 1);
    notSingleButton_->setSelected(tag == 2);
    secretButton_->setSelected(tag == 3);
}

void Register2ViewController::selectHeadImage() {
    hideKeyBorad();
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
    const int first = sheet->tag() == kSheetWithImage ? 1 : 0;
    if (sheet->tag() == kSheetWithImage && buttonIndex == 0) {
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
    if (picked.isNull() || !headImageView_)
        return;
    headImageView_->setImage(
        ui::Image(picked.scaled(int(kHeadSize), int(kHeadSize), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}
