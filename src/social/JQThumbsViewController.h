#pragma once
// JQThumbsViewController: a grid screen over any photo data source. Its view is the scrolling
// grid; a tap on a thumbnail pushes the paging viewer at that photo (a new viewer after every
// return to the grid). `isMe` lets the viewer delete photos.

#include "JQThumbsView.h"
#include "KBaseViewController.h"

#include <QPointer>

class JQPhotoBrowserDataSource;
class JQPhotoScrollViewController;

class JQThumbsViewController : public KBaseViewController, public JQThumbsViewDataSource {
    Q_OBJECT
public:
    explicit JQThumbsViewController(QObject *parent = nullptr);
    ~JQThumbsViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    JQPhotoBrowserDataSource *dataSource() const { return dataSource_; }
    void setDataSource(JQPhotoBrowserDataSource *dataSource);
    void reloadThumbs();
    virtual void willLoadThumbs() {}
    virtual void didLoadThumbs() {}
    void didSelectThumbAtIndex(int index);

    bool isMe() const { return isMe_; }
    void setIsMe(bool me) { isMe_ = me; }
    JQPhotoScrollViewController *newController() const { return newController_; }
    JQThumbsView *thumbsView() const { return scrollView_; }

    int thumbsViewNumberOfThumbs(JQThumbsView *thumbsView) override;
    JQThumbView *thumbsViewThumbForIndex(JQThumbsView *thumbsView, int index) override;

private:
    JQPhotoBrowserDataSource *dataSource_ = nullptr;
    QPointer<JQThumbsView> scrollView_;
    QPointer<JQPhotoScrollViewController> newController_;
    bool isMe_ = false;
};
