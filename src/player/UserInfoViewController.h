#pragma once
// The post detail page: the played post's author, text and counts over two tabbed lists, the
// comments on the post and its forwards, with the reply box at the bottom. The player container
// keeps one under the player page and refreshes it each time the page is revealed; the player
// page's comment button pushes one of its own for the played post.
//
// The shown post is the post the page's post forwards, or the page's post itself. Each tab keeps
// its rows and its scroll offset; a tab with rows opens at its offset without a request, an empty
// one loads its first page. The page only reads and writes through models of its own (its lists,
// a reader of the shown post, a sender of replies), so a reply that arrives after the page moved
// to another post is dropped and the player's own requests on the shared post are left alone.

#include "GrowingTextView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "PYXRefreshTableHeaderView.h"
#include "AlertViewDelegate.h"

#include <QPointer>
#include <QPointF>

#include <memory>
#include <vector>

class Account;
class FeedBack;
class KUIControl;
class Photo;
class PhotoList;
class PostDetailActions;
class PostDetailLists;
class PostDetailReplyBox;
class PostDetailSummary;
class UserRelation;
class UIAsyncImageView;
class UserInfoTableView;
class WeiBo;
class WeiBoList;
namespace fnd {
struct KeyChange;
struct Notification;
}
namespace ui {
class ActivityIndicatorView;
class Button;
class Control;
class ImageView;
class Label;
class View;
}

class UserInfoViewController : public KBaseViewController,
                               public KTableDelegate,
                               public PYXRefreshTableHeaderDelegate,
                               public GrowingTextViewDelegate,
                               public ui::AlertViewDelegate {
    Q_OBJECT
public:
    using Rows = std::vector<std::shared_ptr<WeiBo>>;
    static constexpr int kReportSheetTag = 1003;
    static const QStringList &reportReasons();

    explicit UserInfoViewController(QObject *parent = nullptr);
    ~UserInfoViewController() override;

    // The post to show before the page appears (a guarded reference: the post may go first).
    void setWeibo(WeiBo *weibo);
    WeiBo *weibo() const;
    // The post the header, the lists and the counts are about.
    WeiBo *shownPost() const;

    // (Re)loads everything for the play list's current post.
    void refresh();
    void refreshReplyList();
    void refreshForwardList();
    void moreReplyList();
    void moreForwardList();
    void showWeibo();
    void onReplyBtnClicked();
    void onForwardBtnClicked();
    void reloadTableView();
    void scrollViewToTopIndex();
    void fillContentsToHead1();
    void ajustHeadView();

    // ---- reply box ----
    void sendComment();
    void hideTextView();
    void showTextViewWithHolder(const QString &holder);
    void autoMovekeyBoard(double keyboardHeight);
    // The post the reply box sends to (the page's post, or the chosen comment).
    WeiBo *replyTarget() const;

    // ---- bottom bar and other actions ----
    void onBottomBtnClicked(ui::Control *sender);
    void commentAnimation();
    void onCollectChorusControlClicked();
    void toFanchangView();
    void onFaceViewClick(ui::Control *sender);
    void showActionSheetViewReport();
    void reportUser(const QString &reason);

    // ---- user summary (the author's counts, follow, album and the favourite animation) ----
    enum class SummaryRequest { Relation, Profile, Photos, Follow, Unfollow, PostReread };
    // Tags of the summary's four buttons.
    enum SummaryButton { FollowButton = 1, FavouriteButton = 2, CommentButton = 3, ForwardButton = 4 };
    void updateView();
    void doAction(SummaryRequest kind);
    void onBottomButtonClick(ui::Control *sender);
    void openAlbum();
    // Sends the text stored as the message (setMessage) as a comment on the page's post.
    void sendMassage();
    void setMessage(const QString &text) { message_ = text; }
    void backToPre();
    void firstAnimation();
    void resetView();
    void disappearAnimation();
    // The photo browser's data: the author's album as far as it has loaded.
    int numberOfPhotos() const;
    QString photoAtIndex(int index) const;
    bool isFollowed() const { return isFollowed_; }
    UserRelation *relation() const { return relation_.get(); }
    Account *summaryAccount() const { return account_.get(); }
    PhotoList *photoList() const { return photoList_.get(); }

    // ---- state (tests read it) ----
    int weiboListType() const { return weiboListType_; }
    bool isLoading() const { return isLoading_; }
    // The shown post being read again (its counts): none before the first read.
    const WeiBo *reader() const { return reader_.get(); }
    const Rows &replyRows() const { return replyRows_; }
    const Rows &forwardRows() const { return forwardRows_; }
    WeiBoList *replyList() const { return replyList_.get(); }
    WeiBoList *forwardList() const { return forwardList_.get(); }
    QPointF savedOffset(int tab) const { return tab == 0 ? offsetReply_ : offsetForward_; }

    // ---- views ----
    UserInfoTableView *tableView() const;
    ui::View *head1() const { return head1_; }
    ui::View *head2() const { return head2_; }
    ui::Button *replyBtn() const { return replyBtn_; }
    ui::Button *forwardBtn() const { return forwardBtn_; }
    ui::Label *replyCountLabel() const { return replyCountLabel_; }
    ui::Label *forwardCountLabel() const { return forwardCountLabel_; }
    ui::View *seperateImgView() const { return seperateImgView_; }
    ui::Label *listenCountLabel() const { return listenCountLabel_; }
    ui::Label *user1NameLabel() const { return user1NameLabel_; }
    ui::Label *user2NameLabel() const { return user2NameLabel_; }
    ui::Label *hechangNameLabel() const { return hechangNameLabel_; }
    ui::Label *userDetailLabel() const { return userDetailLabel_; }
    ui::View *hasSingView() const { return hasSingView_; }
    ui::Label *hasSingNumberLabel() const { return hasSingNumberLabel_; }
    KUIControl *hasCollectChorusView() const { return hasCollectChorusView_; }
    UIAsyncImageView *userHeadImageView() const { return userHeadImageView_; }
    UIAsyncImageView *bigHeadImageView() const { return bigHeadImageView_; }
    UIAsyncImageView *smallHeadImageView() const { return smallHeadImageView_; }
    ui::View *inputView() const { return inputView_; }
    GrowingTextView *commentTextView() const { return commentTextView_; }
    ui::Button *sendButton() const { return sendButton_; }
    ui::View *clearView() const { return clearView_; }
    ui::Button *refreshBottomBtn() const { return bottom_[0]; }
    ui::Button *replyBottomBtn() const { return bottom_[1]; }
    ui::Button *forwardBottomBtn() const { return bottom_[2]; }
    ui::Button *favouriteBottomBtn() const { return bottom_[3]; }
    ui::Button *reportBtn() const { return bottom_[4]; }
    PYXRefreshTableHeaderView *pyxView() const;
    ui::View *summaryView() const { return summaryView_; }
    ui::Button *summaryButton(int tag) const;
    ui::Button *favButton() const { return summaryButton(FavouriteButton); }
    ui::Button *albumButton() const { return albumButton_; }
    ui::Label *favNumberLabel() const { return favNumberLabel_; }
    ui::Label *commentNumberLabel() const { return commentNumberLabel_; }
    ui::Label *forwardNumberLabel() const { return forwardNumberLabel_; }
    ui::Label *photoNumberLabel() const { return photoNumberLabel_; }
    ui::Label *focusonNumberLabel() const { return focusonNumberLabel_; }
    ui::View *favouriteFocusView() const { return viewFocus_.data(); }

    // ---- screen ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void cancelRequest() override;
    void viewDidUnload() override;
    void touchesEnded(const ui::Touch &touch) override;

    // ---- table owner ----
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    void didSelectedObject(QObject *object) override;
    ui::ViewController *viewController() override { return this; }

    // ---- pull-to-refresh ----
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) override;

    // ---- reply box input ----
    bool growingTextViewShouldBeginEditing(GrowingTextView *) override;
    void growingTextViewDidBeginEditing(GrowingTextView *) override;
    void growingTextViewWillChangeHeight(GrowingTextView *, double height) override;

    // ---- sheets and alerts ----
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void willDismissWithButtonIndex(ui::AlertView *alert, int buttonIndex) override;

private:
    friend class PostDetailLists;
    friend class PostDetailReplyBox;
    friend class PostDetailActions;
    friend class PostDetailSummary;
    void buildViews();
    void clearOutlets();

    // The page's pieces, declared first so that they outlive the models below: a model's last
    // status change during the page's teardown still finds them.
    std::unique_ptr<PostDetailLists> lists_;
    std::unique_ptr<PostDetailReplyBox> replyBox_;
    std::unique_ptr<PostDetailActions> actions_;
    std::unique_ptr<PostDetailSummary> summary_;

    QPointer<WeiBo> weibo_;
    std::shared_ptr<WeiBo> heldWeibo_;   // the play list's item, kept while it is shown
    std::unique_ptr<WeiBoList> replyList_, forwardList_;
    Rows replyRows_, forwardRows_;
    int weiboListType_ = 0;
    bool isLoading_ = false;
    QPointF offsetReply_, offsetForward_;
    double replyCountLabelWidth_ = 0, forwardCountLabelWidth_ = 0, replyButtonWidth_ = 0, forwardButtonWidth_ = 0;
    std::shared_ptr<WeiBo> weiboFavourite_;
    std::shared_ptr<WeiBo> replyTarget_;   // holds only the tid of the chosen comment
    std::unique_ptr<WeiBo> reader_;        // re-reads the shown post
    std::unique_ptr<WeiBo> sender_;        // sends the reply box's text
    std::unique_ptr<FeedBack> feedBack_;
    QPointer<ui::AlertView> reasonPrompt_;
    std::unique_ptr<UserRelation> relation_;
    std::unique_ptr<Account> account_;
    std::unique_ptr<PhotoList> photoList_;
    bool isFollowed_ = false;
    std::vector<QString> photos_;
    QString photoNumber_;
    QString message_;
    QPointer<ui::View> viewFocus_;   // the heart of the favourite animation

    // The window owns the table and may delete it before this page: late answers check it.
    QPointer<UserInfoTableView> tableView_;
    QPointer<ui::View> head1_, head2_;
    ui::Button *replyBtn_ = nullptr, *forwardBtn_ = nullptr;
    ui::Label *replyCountLabel_ = nullptr, *forwardCountLabel_ = nullptr;
    ui::View *seperateImgView_ = nullptr;
    ui::ImageView *listenImgView_ = nullptr;
    ui::Label *listenCountLabel_ = nullptr;
    UIAsyncImageView *userHeadImageView_ = nullptr, *bigHeadImageView_ = nullptr, *smallHeadImageView_ = nullptr;
    ui::View *userHeadCircle_ = nullptr, *bigHeadCircle_ = nullptr, *smallHeadCircle_ = nullptr;
    ui::Label *user2NameLabel_ = nullptr, *user1NameLabel_ = nullptr, *hechangNameLabel_ = nullptr;
    ui::ImageView *arrowImageView_ = nullptr;
    ui::Label *userDetailLabel_ = nullptr;
    KUIControl *userSignView_ = nullptr;
    ui::View *hasSingView_ = nullptr;
    ui::Label *hasSingNumberLabel_ = nullptr;
    KUIControl *hasCollectChorusView_ = nullptr;
    ui::View *inputView_ = nullptr;
    GrowingTextView *commentTextView_ = nullptr;
    ui::Button *sendButton_ = nullptr;
    ui::View *clearView_ = nullptr;
    ui::Button *bottom_[5] = {};
    ui::View *summaryView_ = nullptr;
    ui::Button *summaryButtons_[4] = {};
    ui::Button *albumButton_ = nullptr;
    ui::Label *favNumberLabel_ = nullptr, *commentNumberLabel_ = nullptr, *forwardNumberLabel_ = nullptr;
    ui::Label *photoNumberLabel_ = nullptr, *focusonNumberLabel_ = nullptr;
};
