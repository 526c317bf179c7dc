#pragma once
// PlazaViewController: the plaza tab ("排名"). The server's board shown as pages of picture
// tiles, two across and three down, a banner over the first page when the board has
// advertisements, and page dots near the bottom. A tap opens the tile's item through the
// screen base's item dispatcher.
//
// The last board is kept in the session cache (slot 25) and drawn at once when the view loads;
// every visit then refreshes it from the server, unless the previous load began less than 2 s ago.

#include "KBaseViewController.h"
#include "RadioItem.h"
#include "ScrollViewDelegate.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

class RQPageControl;
class SquareV3;
class UIAsyncImageView;
namespace ui {
class Control;
class View;
class ImageView;
class Label;
class ScrollView;
}  // namespace ui

class PlazaViewController : public KBaseViewController, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit PlazaViewController(QObject *parent = nullptr);
    ~PlazaViewController() override;

    static constexpr int kCacheSlot = 25;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void readFromCache();
    void getData();
    void addImagesToScrollView();
    void creteatePageControl();
    void scrollViewDidEndDecelerating(ui::ScrollView *scrollView) override;
    // The banner (tag -1) or tile i (tag i) was tapped.
    void onImageClickHeader(ui::Control *view);

    ui::ScrollView *plazaScrollView() const { return plazaScrollView_; }
    const std::vector<RadioItem> &adsArrayItems() const { return adsArrayItems_; }
    const std::vector<RadioItem> &squareItems() const { return squareItems_; }
    SquareV3 *square() const { return m_square.get(); }
    int pageCount() const { return PageCount; }
    bool hasReadCache() const { return hasReadCache_; }
    UIAsyncImageView *adsImageView() const;
    ui::Label *adsLabel() const;
    RQPageControl *pageControl() const { return m_pageControl; }
    const QList<UIAsyncImageView *> &frameArray() const { return frameArray_; }
    const QList<ui::Label *> &labelArray() const { return labelArray_; }
    const QList<ui::ImageView *> &playButtonArray() const { return playButtonArray_; }
    double imageHeight() const { return IMAGE_HEIGHT; }

private:
    void splitBoard();
    void onStatus(int status);
    void placeTiles();
    UIAsyncImageView *makeTile() const;
    ui::Label *makeTitle() const;

    std::unique_ptr<SquareV3> m_square;
    std::vector<RadioItem> adsArrayItems_;
    std::vector<RadioItem> squareItems_;
    QList<UIAsyncImageView *> frameArray_;
    QList<ui::Label *> labelArray_;
    QList<ui::ImageView *> playButtonArray_;
    // Owned here while off the scroll view (a board without advertisements); the view tree may
    // be gone before this screen.
    QPointer<UIAsyncImageView> adsImageView_;
    QPointer<ui::Label> adsLabel_;
    bool layoutHasBanner_ = false;   // whether the tiles were placed under a banner
    RQPageControl *m_pageControl = nullptr;
    ui::ScrollView *plazaScrollView_ = nullptr;
    // The screen's own view: the tab's navigation wraps it (with its bar) once the title is set.
    QPointer<ui::View> content_;
    int PageCount = 0;
    bool hasReadCache_ = false;
    double IMAGE_WIDTH = 153, IMAGE_HEIGHT = 113.5, ADS_WIDTH = 310, ADSHEIGHT = 113.5, IMAGE_GAP = 4, IMAGE_GAP_H = 5;
};
