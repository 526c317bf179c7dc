#pragma once
// KMainViewController: the older home page. It lists the blocks of the server's home board
// (a banner carousel and recommendation blocks of posts, users or rooms, five tiles a block).
// A pull mostly turns every recommendation block to its next five items without asking the
// server; every fourth pull, or a pull on an empty page, loads the board again.
//
// The last board is kept in the session cache (slot 21) and drawn when the view loads, before
// the server's answer replaces it.

#include "HomeTableDelegate.h"
#include "KBaseViewController.h"
#include "KGridTableViewDelegate.h"

#include <QPointer>

#include <memory>

class KHomeTableView;
class SquareV3;

class KMainViewController : public KBaseViewController, public HomeTableDelegate, public KGridTableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kCacheSlot = 21;
    // Seconds between a pull and the next window of items.
    static constexpr double kTurnDelay = 1.0;

    explicit KMainViewController(QObject *parent = nullptr);
    ~KMainViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void addPYXHead();
    void readFromCache();
    void getData();
    void setRepeatData();

    // ---- table ----
    bool shouldPyxHeadLoading(KHomeTableView *table) override;
    void triggerPyxHead(KHomeTableView *table) override;
    KBaseViewController *homeScreen() override { return this; }
    ui::ViewController *viewController() override { return this; }

    KHomeTableView *homeTableView() const { return homeTableView_; }
    SquareV3 *squareV3() const { return squareV3_.get(); }
    int refreshCount() const { return refreshCount_; }
    bool hasSetData() const { return hasSetData_; }
    // The cached board has been read (and drawn) since the view loaded.
    bool hasReadCache() const { return hasReadCache_; }

private:
    void onStatus(SquareV3 *loader, int status);

    std::unique_ptr<SquareV3> squareV3_;
    QPointer<KHomeTableView> homeTableView_;
    int refreshCount_ = 0;
    bool hasSetData_ = false;
    bool hasReadCache_ = false;
};
