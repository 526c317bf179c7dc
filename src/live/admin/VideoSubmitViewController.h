#pragma once
// The frame of a live room's restriction form: a table form with sections for video and for the
// chat, gift and level restrictions, its typed rows, and the picture of its image row picked
// from the library or the camera. Its load builds no rows; a holder adds them through `manager`.

#include "ActionSheetDelegate.h"
#include "ImagePickerDelegate.h"
#include "KBaseViewController.h"
#include "TFTableViewManager.h"

#include <QPointer>

class ManageTableView;
class TFBoolItem;
class TFImageItem;
class TFLabelItem;
class TFLongTextItem;
class TFNumberItem;
class TFRadioItem;
class TFTextItem;

class VideoSubmitViewController : public KBaseViewController,
                                  public TFTableViewManagerDelegate,
                                  public ImagePickerDelegate {
    Q_OBJECT
public:
    explicit VideoSubmitViewController(QObject *parent = nullptr);

    void viewDidLoad() override;

    ManageTableView *manageTableView() const { return manageTableView_; }
    TFTableViewManager *manager() const { return manager_; }

    // Sections (-1 until a holder adds them).
    int FirstSection = -1, SecondSection = -1, ThirdSection = -1, FourthSection = -1, FiveSection = -1, SixSection = -1,
        buttonSection = -1, videoSection = -1, chatRestrictSection = -1, giftRestrictSection = -1, levelRestrictSection = -1;
    // Rows (null until a holder adds them).
    QPointer<TFTextItem> textItem, fullLengthFieldItem;
    QPointer<TFNumberItem> numberItem;
    QPointer<TFBoolItem> boolItem;
    QPointer<TFRadioItem> radioItem;
    QPointer<TFLongTextItem> longfieldItem;
    QPointer<TFLabelItem> labelItem;
    QPointer<TFImageItem> imageItem;

    void showActionSheet();
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) override;

private:
    ManageTableView *manageTableView_ = nullptr;
    TFTableViewManager *manager_ = nullptr;
};
