/*
 * Sets up a grouped table with its manager and lets the user pick a picture for the image row. The
 * source sheet's answer opens a picker, and what it delivers is passed on with `imageItem`, the
 * manager and the table.
 */
#include "VideoSubmitViewController.h"

#include "ImageRowPicking.h"
#include "ManageTableView.h"
#include "TFBoolItem.h"
#include "TFImageItem.h"
#include "TFLabelItem.h"
#include "TFLongTextItem.h"
#include "TFNumberItem.h"
#include "TFRadioItem.h"
#include "TFTextItem.h"

VideoSubmitViewController::VideoSubmitViewController(QObject *parent) : KBaseViewController(parent) {}

void VideoSubmitViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *content = view();
    manageTableView_ = new ManageTableView(content->bounds(), ui::TableView::Grouped);
    manageTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    content->addSubview(manageTableView_);
    // Null until this point, so a holder can add rows only after the view has loaded.
    manager_ = new TFTableViewManager(manageTableView_);
    manager_->setDelegate(this);
}

void VideoSubmitViewController::showActionSheet() { ImageRowPicking::showSourceSheet(this, view()); }

// Button 0 opens the library, 1 the camera; another index opens nothing.
void VideoSubmitViewController::clickedButtonAtIndex(ui::ActionSheet *, int buttonIndex) {
    if (buttonIndex == 0)
        OpenPhoLibray(this);
    else if (buttonIndex == 1)
        OpenCanmera(this);
}

void VideoSubmitViewController::didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) {
    ImageRowPicking::takePicked(picker, info, imageItem, manager_, manageTableView_);
}
