#pragma once
// SendGiftViewController: a room visitor buys a gift with coins for the singer on the mic (or for
// the user of a user card). The catalogue grid, the coin balance, an optional advertisement line
// over the grid and the way to the recharge screen. A tap on a gift asks for confirmation, then
// the free-gift interval and the minimum level are checked and the gift is bought over HTTP; a
// purchase closes the screen, the room hears of it through signalling.
//
// Opened through ScreenFactory with the set-up keys "userID", "userName", "roomId",
// "giftBanzouID" and "giftTimeLimit".

#include "AlertViewDelegate.h"
#include "KBaseViewController.h"
#include "SendGiftDelegate.h"

#include <QPointer>

#include <memory>

class Gift;
class GiftList;
class GiftListTableView;
class KUIMovingLabel;
class UIAsyncImageView;
namespace fnd {
struct Notification;
}
namespace ui {
class AlertView;
class Button;
class Label;
class View;
}

class SendGiftViewController : public KBaseViewController, public SendGiftDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr int kConfirmTag = 1;
    static constexpr int kRechargeTag = 2;
    static constexpr int kLowBalance = 621;
    static constexpr int kLevelTooLow = 536;
    static constexpr int kCacheSlot = 27;
    static constexpr double kTitleHeight = 44;
    static constexpr double kCountHeight = 44;
    static constexpr double kAdHeight = 28;

    explicit SendGiftViewController(QObject *parent = nullptr);
    ~SendGiftViewController() override;
    static void registerMaker();

    QString userID, userName, roomId, giftBanzouID;
    int giftTimeLimit = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Resets the process-wide last free-gift time (each room visit starts afresh).
    static void clearLastTime();
    static double lastFreeGiftTime();
    bool canSendFreeGift();
    void sendGift(const std::shared_ptr<Gift> &gift) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;

    void getMyBalance();
    void getGiftList();
    void readGiftListFromCache();
    void updateADNews();
    void receiveNotification(const fnd::Notification &n);
    void backToPre();
    void toChargeVC();
    void onAdClick();

    // ---- outlets (tests read them) ----
    GiftListTableView *giftListTable() const { return giftListTable_; }
    ui::Label *balanceLabel() const { return balanceLabel_; }
    ui::Label *noUserLabel() const { return noUserLabel_; }
    ui::Label *userNameLabel() const { return userNameLabel_; }
    ui::Label *giftLabel() const { return giftLabel_; }
    ui::View *adView() const { return adView_; }
    KUIMovingLabel *movingLabel() const;
    ui::View *countView() const { return countView_; }
    std::shared_ptr<Gift> confirmSendGift() const { return confirmSendGift_; }
    int openAlerts() const { return int(alertArray_.size()); }

private:
    bool hasReceiver() const;
    void buy();
    void purchaseFinished(int status);
    void showAlert(const QString &message, int tag);
    void toast(const QString &text);
    void hideIndicator();

    std::shared_ptr<GiftList> giftList_;
    std::shared_ptr<Gift> gift_;
    std::shared_ptr<Gift> confirmSendGift_;
    bool isFirstTime_ = false;
    QList<QPointer<ui::AlertView>> alertArray_;

    GiftListTableView *giftListTable_ = nullptr;
    ui::View *countView_ = nullptr;
    ui::Label *balanceLabel_ = nullptr;
    ui::Label *noUserLabel_ = nullptr;
    ui::Label *userNameLabel_ = nullptr;
    ui::Label *giftLabel_ = nullptr;
    ui::View *adView_ = nullptr;
    QPointer<KUIMovingLabel> movingLabel_;   // the view may go before the screen
    UIAsyncImageView *adsImageView_ = nullptr;
    ui::View *titleView_ = nullptr;
    ui::Button *leftNavBtn_ = nullptr;
};
