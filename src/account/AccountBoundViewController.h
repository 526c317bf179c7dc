#pragma once
// The binding screen of a logged-in user: for QQ, Sina Weibo, Tencent Weibo and Renren whether
// the server account holds the platform's token, binding and (after a question) unbinding each,
// and logging out.

#include "AlertViewDelegate.h"
#include "KBaseViewController.h"
#include "SNSDelegate.h"

#include <QPointer>

#include <memory>

class Account;
class KSNSCenter;
namespace fnd {
struct KeyChange;
}
namespace ui {
class Button;
class Control;
class ImageView;
class Label;
}

class AccountBoundViewController : public KBaseViewController, public SNSDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    explicit AccountBoundViewController(QObject *parent = nullptr);
    ~AccountBoundViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;

    void showOriginView();
    void onControlTouchDown(ui::Control *sender);
    void onControlTouchUpInside(ui::Control *sender);
    void onButtonTouchUpInside();
    void showAlertView(int code);
    void bindSNS(int code, const QString &oAuthStr);
    void unbindSNS(int code);
    void showSimpleHUD();
    void hideSimpleHUD();
    using KBaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;

    // ---- SNSDelegate ----
    void onOAuth(int platform, bool isFailed) override;
    void onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) override;

    // The platform code of a control tag (1 QQ, 2 Sina Weibo, 3 Tencent Weibo, 4 Renren).
    static int codeForTag(int tag);
    // The row of a platform code: its status text ("已绑定" / "未绑定") and action text.
    ui::Label *statusLabel(int code) const;
    ui::Label *actionLabel(int code) const;
    ui::Button *control(int code) const;
    KSNSCenter *snsCenter() const { return snsCenter_.get(); }

private:
    struct Row {
        QPointer<ui::Label> status, action;
        QPointer<ui::ImageView> image;
        QPointer<ui::Button> control;
    };
    const Row *rowFor(int code) const;
    void accountStatus(const fnd::KeyChange &change);
    void observeAccount();

    Row qq_, sina_, qqWeibo_, renren_;
    std::unique_ptr<KSNSCenter> snsCenter_;
    std::shared_ptr<Account> m_account;
    // The platform whose binding or unbinding is in flight.
    int pendingCode_ = 0;
};
