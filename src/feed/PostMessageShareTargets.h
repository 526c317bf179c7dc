#pragma once
// PostMessageShareTargets: the composer's row of outside share boxes (QQ zone 1, Tencent Weibo 2,
// Sina Weibo 3, WeChat 4, the QQ app 5, Renren 6): which are checked when the composer shows,
// what a tap does, the authorisation prompts, the share messages with their links back to the
// work, the services' answers and when every share was answered. It owns the composer's SNS hub.
//
// Per platform: unchecked -> checked -> [prompt -> authorisation] -> sending (spinner) -> sent
// (never sent again, its box ignores taps) or failed (stays checked; the next send retries).

#include "AlertViewDelegate.h"
#include "SNSDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class KSNSCenter;
class PostMessageViewController;
class Song;
class ThirdPlatformSnsLog;
class WeiBo;
namespace ui {
class Button;
class Control;
}

class PostMessageShareTargets : public QObject, public SNSDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    // Alert tags of the prompts.
    enum Tag { kSinaPrompt = 10001, kTencentWeiboPrompt = 10002, kQQZonePrompt = 10003, kWeChatPrompt = 10004,
               kRenrenPrompt = 10005 };
    // Box states (images).
    enum State { kUnchecked = 0, kChecked = 1, kSent = 2, kFailed = 3 };

    explicit PostMessageShareTargets(PostMessageViewController *composer);
    ~PostMessageShareTargets() override;

    KSNSCenter *hub() const { return hub_.get(); }

    // ---- flags ----
    bool isChecked(int platform) const;
    void setChecked(int platform, bool checked);
    bool isSent(int platform) const;
    int wxScene() const { return wx_scene; }
    void setWxScene(int scene) { wx_scene = scene; }
    // Shares sent and not yet answered.
    int total() const { return total_; }
    // Any of Sina Weibo, Tencent Weibo, QQ zone, WeChat (and Renren when asked) checked: the
    // composer's limit is then 90.
    bool limitsText(bool withRenren) const;
    // Any of Sina Weibo, Tencent Weibo, QQ zone or Renren checked: the outside shares follow a post.
    bool followsPost() const;
    // Any of Sina Weibo, QQ zone, Tencent Weibo, the QQ app or WeChat checked.
    bool anyResharable() const;

    // ---- presets an opener calls before the composer shows ----
    void setWeiboesEnable();
    void setSinaWeiboEnable();
    void setQQWeiboeEnable();
    void setQQSSOEnable();
    void setWeixinEnable();
    void setWeixinFriendCircleEnable();
    void setNOEnable();
    // A preset by its name ("setSinaWeiboEnable", ...); unknown names do nothing.
    bool applyPreset(const QString &name);

    // ---- the boxes ----
    // At every appearance: reloads the authorisations, reads a song's targets, shows the boxes.
    void showShareButton();
    void buttonClick(ui::Control *sender);
    void setButtonBGImage(int platform, int state);
    void showActivityIndicator(int platform);
    void hideActvityIndicator(int platform);
    bool isSpinning(int platform) const;
    // The prompt asking to authorise a platform (WeChat: the destination).
    void showPopAlertView(int platform);
    // Stores "disabled" = not checked for Sina, Tencent Weibo, QQ zone, WeChat and Renren.
    void storeDisabledFlags();

    // ---- sending ----
    // For Sina, Tencent Weibo, QQ zone and Renren in this order: the first checked, unsent box
    // without a valid authorisation starts that authorisation; false then (nothing is sent).
    bool checkAuthorisations();
    // The targets of a new work in the song's share bits; Sina, Tencent Weibo, QQ zone and Renren
    // start their spinners.
    int songBits();
    // The four share messages, for each checked platform not yet sent.
    void postWeibo(const QString &text);
    // The WeChat and QQ-app shares of an uploaded work.
    void callSSO(const QString &text);
    // The WeChat share of the source post with the given scene.
    void sendWeixin(int scene);
    // A failed server post: checked boxes of QQ zone, Sina, Tencent Weibo and Renren stop and
    // show their error image.
    void markPostFailed();
    void stopSpinners(bool withRenren);
    // The link back to the work for a platform (WeChat: for the current scene).
    QString link(int platform) const;

    // ---- answers ----
    void onOAuth(int platform, bool isFailed) override;
    void onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) override;
    void onWeixinResult(bool ok);
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void didDismissWithButtonIndex(ui::AlertView *alert, int buttonIndex) override;

private:
    struct Box {
        bool checked = false;
        bool sent = false;
    };
    ui::Button *box(int platform) const;
    void refreshLimit(bool withRenren);
    void report(int logCode);
    QString nickname() const;
    void countShare(const char *event);

    QPointer<PostMessageViewController> composer_;
    std::unique_ptr<KSNSCenter> hub_;
    Box boxes_[7];
    int wx_scene = 0;
    int total_ = 0;
    bool songBitsRead_ = false;
};
