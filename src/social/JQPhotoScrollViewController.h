#pragma once
// JQPhotoScrollViewController: the paging photo viewer. One page per photo, at most three pages
// (the current one and its neighbours) hold views; arrows, an action sheet to save (and, in the
// owner's album, remove) and a trash item sit in the bottom bar, which hides with the navigation
// bar 5 s after the last show, at once on a drag, and toggles on a single tap. It knows nothing
// of albums: a JQPhotoBrowserDataSource answers the photos and deletes them.

#include "ActionSheetDelegate.h"
#include "BarButtonItem.h"
#include "Toolbar.h"
#include "AlertViewDelegate.h"
#include "KBaseViewController.h"
#include "ScrollViewDelegate.h"

#include <QList>
#include <QPointer>

class JQPhotoBrowserDataSource;
class JQPhotoView;
class PhotoProgressHud;
namespace ui {
class ScrollView;
}

class JQPhotoScrollViewController : public KBaseViewController, public ui::ScrollViewDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    // `dataSource` must outlive the viewer (the grid screen that pushes it does).
    JQPhotoScrollViewController(JQPhotoBrowserDataSource *dataSource, int startIndex, QObject *parent = nullptr);
    ~JQPhotoScrollViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Every orientation: the page shown, its zoom and the point at its centre stay.
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
    void didRotateFromInterfaceOrientation(int fromOrientation) override;
    int orientation() const { return orientation_; }
    bool isStatusbarHidden() const { return statusbarHidden_; }
    void setStatusbarHidden(bool hidden) { statusbarHidden_ = hidden; }

    bool isMe() const { return isMe_; }
    void setIsMe(bool me) { isMe_ = me; }
    // The data source's answer to deleteImageAtIndex.
    void deleteCurrentPhoto(int index, bool isError);
    void toggleChromeDisplay();

    void setCurrentIndex(int index);
    int currentIndex() const { return currentIndex_; }
    int photoCount() const { return photoCount_; }
    void nextPhoto();
    void previousPhoto();
    void trashPhoto();
    void exportPhoto();
    void savePhoto();
    void hideChrome();
    void showChrome();
    bool isChromeHidden() const { return isChromeHidden_; }

    // What the screen shows (tests and the road test).
    QString titleText() const { return title(); }
    ui::BarButtonItem *nextButton() const { return nextButton_; }
    ui::BarButtonItem *previousButton() const { return previousButton_; }
    ui::BarButtonItem *trashButton() const { return trashButton_; }
    ui::Toolbar *toolbar() const { return toolbar_; }
    ui::ScrollView *pagingView() const { return scrollView_; }
    QList<JQPhotoView *> loadedPages() const;
    // The progress box's text while it shows; empty when hidden.
    QString hudText() const;

    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView *scrollView) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;

private:
    void loadPhoto(int index);
    void unloadPhoto(int index);
    void scrollToIndex(int index);
    void setScrollViewContentSize();
    void setTitleWithCurrentPhotoIndex();
    void toggleNavButtons();
    QRectF frameForPagingScrollView() const;
    QRectF frameForPageAtIndex(int index) const;
    void toggleChrome(bool hide);
    void startChromeDisplayTimer();
    void cancelChromeDisplayTimer();
    PhotoProgressHud *hud();
    void showProgressHUDWithMessage(const QString &text);
    void hideProgressHUD();
    void showProgressHUDCompleteMessage(const QString &text);
    void setBarsAlpha(double alpha);
    void layoutScrollViewSubviews();
    // The bar at the bottom: 44 high upright, 34 on its side.
    void updateToolbarWithOrientation(int orientation);

    JQPhotoBrowserDataSource *dataSource_ = nullptr;
    QPointer<ui::ScrollView> scrollView_;
    QPointer<ui::Toolbar> toolbar_;
    int startWithIndex_ = 0;
    int currentIndex_ = 0;
    int photoCount_ = 0;
    QList<QPointer<JQPhotoView>> photoViews_;
    bool isChromeHidden_ = false;
    bool isMe_ = false;
    bool settingIndex_ = false;
    QPointer<ui::BarButtonItem> nextButton_, previousButton_, trashButton_;
    QPointer<PhotoProgressHud> hud_;
    int orientation_ = 1;   // portrait; 3 and 4 are the landscapes
    bool statusbarHidden_ = false;
    int firstVisiblePageIndexBeforeRotation_ = 0;
    double percentScrolledIntoFirstVisiblePage_ = 0;
};
