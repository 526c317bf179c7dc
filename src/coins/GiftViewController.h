#pragma once
// GiftViewController: a user's gifts on three tabs: "最近的" (gifts received lately), "贡献榜"
// (the people who spent coins on the user, with the amount) and "礼物库" (the gifts the user
// holds, as a grid with counts). Every tab load makes a new list and drops the one before with its
// request, so a reply of a replaced list never reaches a table.

#include "GiftTableView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "KUISegmentControlView.h"

#include <memory>

class GiftList;
class GiftListTableView;
namespace ui {
class Label;
class View;
}

class GiftViewController : public KBaseViewController, public KUISegmentControlViewDelegate, public KTableDelegate {
    Q_OBJECT
public:
    static constexpr double kSegmentHeight = 40;
    explicit GiftViewController(QObject *parent = nullptr);
    ~GiftViewController() override;
    static void registerMaker();

    void setGiftUserId(const QString &uid) { giftUserId = uid; }
    QString giftUserId;
    int currentTabIndex = 0;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void doAPI(int tab);
    void readFromCache() { doAPI(0); }
    void showBlankView(int tab);
    void onSegmentClick(KUISegmentControlView *segment) override;
    bool needMore(ui::TableView *) override;
    void doMore(ui::TableView *) override;
    ui::ViewController *viewController() override { return this; }

    GiftTableView *recentGiftTable() const { return recentGiftTable_; }
    GiftTableView *payoffGiftTable() const { return payoffGiftTable_; }
    GiftListTableView *giftListTable() const { return giftListTable_; }
    KUISegmentControlView *segmentControl() const { return m_segControlView; }
    ui::View *blankView() const { return m_blankView; }
    ui::Label *blankLabel() const { return m_blankLabel; }
    GiftList *currentList() const { return list_.get(); }
    // A page is on its way.
    bool isLoading() const { return loading_; }

private:
    void dropList();
    void observe(int tab);
    void onStatus(int tab, int status);

    std::shared_ptr<GiftList> list_;
    bool loading_ = false;
    GiftTableView *recentGiftTable_ = nullptr;
    GiftTableView *payoffGiftTable_ = nullptr;
    GiftListTableView *giftListTable_ = nullptr;
    KUISegmentControlView *m_segControlView = nullptr;
    ui::View *m_blankView = nullptr;
    ui::Label *m_blankLabel = nullptr;
};
