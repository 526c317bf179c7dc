#pragma once
// The live share screen: a watermarked picture of a room moment (a match result, type 1, or the
// room's ranking, type 0) with an editable text, posted to Sina Weibo, Tencent Weibo and QQ zone
// on send, or to WeChat at once when its button is checked. Text and link come from the server's
// share templates; the text may use 140 units minus the link's.
//
// Per platform: unchecked -> checked -> [authorisation] -> sent (never again) or failed (stays
// checked; the next send retries only there). The screen closes 1.0 s after every checked
// platform is sent.

#include "AlertViewDelegate.h"
#include "KBaseViewController.h"
#include "SNSDelegate.h"
#include "TextViewDelegate.h"

#include <QImage>
#include <QPointer>

#include <memory>

class KSNSCenter;
class Room;
namespace ui {
class AlertView;
class Button;
class Label;
class TextView;
}

class LivingShareViewController : public KBaseViewController,
                                  public SNSDelegate,
                                  public ui::TextViewDelegate,
                                  public ui::AlertViewDelegate {
    Q_OBJECT
public:
    enum Platform { QQZone = 1, TencentWeibo = 2, SinaWeibo = 3, WeChat = 4 };
    enum State { Unchecked = 0, Checked = 1, Sent = 2, Failed = 3 };
    static constexpr int kMaxUnits = 140;
    static constexpr double kCloseDelay = 1.0;

    // Set-up from the screen factory: {"shareType", "room", "liveuser": {"rank_str", ...}}; the
    // picture comes as the property "shareImage" (a QImage).
    explicit LivingShareViewController(QObject *parent = nullptr);
    ~LivingShareViewController() override;
    static void registerMaker();

    void setShareType(int type) { shareType_ = type; }
    void setCurrentRoom(std::shared_ptr<Room> room) { room_ = std::move(room); }
    void setRankStr(const QString &rankStr) { rankStr_ = rankStr; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The template text and link for the share type.
    void buildShare();
    QString shareWords() const { return shareWords_; }
    QString shareURL() const { return shareURL_; }
    int contentLength() const { return contentLength_; }
    // Half units for ASCII and blanks, whole ones for the rest, rounded up.
    static int weiboCountWord(const QString &text);

    void buttonClick(int platform);
    void send();
    bool isChecked(int platform) const { return valid(platform) && checked_[platform]; }
    bool isSent(int platform) const { return valid(platform) && sent_[platform]; }
    int total() const { return total_; }

    void onOAuth(int platform, bool isFailed) override;
    void onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) override;
    void textViewDidChange(ui::TextView *textView) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;

    ui::TextView *textView() const;
    ui::Label *wordCountLabel() const;
    ui::Button *platformButton(int platform) const;

private:
    static bool valid(int platform) { return platform >= QQZone && platform <= WeChat; }
    void showShareButton();
    void setButtonImage(int platform, int state);
    void postWeibo();
    void askAuthorisation(int platform);
    void closeWhenAllSent();

    int shareType_ = 0;
    std::shared_ptr<Room> room_;
    QString rankStr_;
    QString shareWords_;
    QString shareURL_;
    int contentLength_ = kMaxUnits;
    int total_ = 0;
    bool checked_[5] = {};
    bool sent_[5] = {};
    std::unique_ptr<KSNSCenter> sns_;
    QPointer<ui::TextView> textView_;
    QPointer<ui::Label> count_;
    QPointer<ui::Button> buttons_[5];
    QPointer<ui::AlertView> authAlert_;
    int authPlatform_ = 0;
    bool wxPending_ = false;   // a WeChat share waits for its answer
};
