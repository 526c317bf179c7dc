#pragma once
// PostMessageViewController: the one screen on which a user writes a text that goes to the
// server. Its opener chooses the job before it is shown:
//   type 0 with a song   a new work: the recording uploads in blocks with the text as its message
//   type 0               a new post ("content.weibo.new")
//   type 1               a repost ("content.weibo.new_forward"); the extra box also comments (3)
//   type 2               a comment or reply ("content.weibo.new_comment"); the extra box also
//                        reposts (3, "content.weibo.new_comment_forward")
//   type 7               a chorus collect ("content.weibo.collect.chorus")
// The text is limited to 140 counting units (90 while an outside share box is checked); the
// outside shares (PostMessageShareTargets) follow the server post. When done the composer runs
// the opener's action, or pops itself.
//
// Opened through ScreenFactory with the set-up keys "type", "title", "weiboId", "fcid",
// "outsideWeibo" (a post dictionary), "uSong" (a song dictionary; the queued upload of that uid
// is used when there is one), "uSongUid" and a share preset ("preset": "setSinaWeiboEnable", ...,
// or "sinaWeiboEnable"/"qqWeiboEnable": true).

#include "KBaseViewController.h"
#include "KDataDelegate.h"
#include "TextViewDelegate.h"

#include <QPointer>
#include <QString>

#include <memory>

class PostMessageShareTargets;
class PostMessageView;
class ProgressBox;
class Song;
class UploadSongProgressViewController;
class WeiBo;
namespace ui {
class Control;
class TextView;
}

class PostMessageViewController : public KBaseViewController, public ui::TextViewDelegate, public KDataDelegate {
    Q_OBJECT
public:
    enum Mode { kNew = 0, kForward = 1, kComment = 2, kCommentForward = 3, kCollectChorus = 7 };
    static constexpr int kLimit = 140;
    static constexpr int kShareLimit = 90;

    explicit PostMessageViewController(QObject *parent = nullptr);
    ~PostMessageViewController() override;

    // ---- the opener's settings ----
    int type() const { return type_; }
    void setType(int type) { type_ = screenType_ = type; }
    QString weiboId() const { return weiboId_; }
    void setWeiboId(const QString &id) { weiboId_ = id; }
    std::shared_ptr<WeiBo> outsideWeibo() const { return outsideWeibo_; }
    void setOutsideWeibo(std::shared_ptr<WeiBo> post) { outsideWeibo_ = std::move(post); }
    std::shared_ptr<Song> uSong() const { return uSong_; }
    void setUSong(std::shared_ptr<Song> song) { uSong_ = std::move(song); }
    QString fcid() const { return fcid_; }
    void setFcid(const QString &fcid) { fcid_ = fcid; }

    // ---- counting ----
    // Counting units of a text: every UTF-16 unit of 128 and above counts 1, the others
    // (letters, digits, blanks) count half, rounded up over the whole text.
    static int weiboCountWord(const QString &text);
    int contentLength() const { return m_contentLength; }
    // Sets the limit and refreshes the remaining count.
    void setContentLength(int limit);
    // The remaining count: limit - count, red from the limit on, else grey.
    void textViewDidChange(ui::TextView *textView) override;

    // ---- screen ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void cancelRequest() override;

    // ---- actions ----
    // Tag 1 leaves; any other tag sends.
    void onToolBarItemClick(ui::Control *sender);
    void send();
    void atButtonPressed();
    void isComment();
    void back();
    // The friend picker's answer: an Account puts "@nick " at the cursor; anything else is ignored.
    void onDataReceived(QObject *data) override;
    // Leaves the composer: the opener's action when it set one, else a pop. Only once.
    void dismissModalViewControllerAnimated(bool animated);
    // A leave 1.0 s from now (a later request replaces an earlier one).
    void leaveAfterDelay(double seconds = 1.0);

    // ---- what the share targets use ----
    void showWithGradient();
    void hideProgressBox();
    bool isProgressBoxShown() const;
    // The text view takes the keyboard (now, or after `seconds`).
    void showKeyBorad();
    void showKeyBoradAfter(double seconds);
    void dismissKeyboard();
    void setBackEnabled(bool enabled);
    QString text() const;
    // The post the links and pictures describe: the replyTo of outsideWeibo, else outsideWeibo.
    WeiBo *sourcePost() const;
    // Shows a toast (through the SNS hub's toast seam).
    static void toast(const QString &text);
    // The app's text behind a string-table key ("Post Successfully", "Already push to UploadQueue").
    static QString localizedText(const QString &key);

    // ---- state ----
    bool isHostSended() const { return isHostSended_; }
    bool isFoward() const { return m_isFoward; }
    bool isWriting() const;
    WeiBo *weibo() const { return m_weibo.get(); }
    PostMessageView *nib() const { return nib_.get(); }
    PostMessageShareTargets *shareTargets() const { return share_.get(); }
    UploadSongProgressViewController *uploadPanel() const { return uploadPanel_; }
    void showUploadProgressViewController();

    // The commented marks: <Caches>/Session/Comment.plist, post id -> "".
    static QString commentPlistPath();
    static void setCommented(const QString &tid);

    // The text as it is sent: control characters other than line feed and tab are removed and
    // an unpaired surrogate becomes U+FFFD.
    static QString cleanText(const QString &text);

private:
    void readSetup();
    void initialText();
    void startUpload(const QString &text);
    void write(const QString &text);
    void onWriteStatus(int status);
    void onUploadStatus(int status);
    void afterSuccessfulComment();
    void resendShares();
    void keyboardShown(double height);

    int type_ = 0;         // the mode of the last send (3 when it also commented)
    int screenType_ = 0;   // the mode the screen was opened with
    bool isRepost_ = false;   // opened as a repost: a second send never writes it again
    QString weiboId_;
    std::shared_ptr<WeiBo> outsideWeibo_;
    std::shared_ptr<Song> uSong_;
    QString fcid_;

    std::unique_ptr<WeiBo> m_weibo;
    int m_contentLength = kLimit;
    bool m_isFoward = false;
    bool isHostSended_ = false;
    bool uploadCancelled_ = false;
    bool uploadAnswered_ = false;
    bool left_ = false;
    double keyboardHeight_ = 0;
    std::unique_ptr<PostMessageView> nib_;
    std::unique_ptr<PostMessageShareTargets> share_;
    ProgressBox *hud_ = nullptr;
    UploadSongProgressViewController *uploadPanel_ = nullptr;   // a child: lives as long as the composer
};
