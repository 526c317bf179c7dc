#pragma once
// UserDetailViewController: the zone of one user. A background picture with the head image, name,
// gender, level, signature and verification text, a strip of tiles (fans, follows, album, chorus,
// favourites, gifts, the live room, and in the own zone the black list), the user's latest posts,
// and what concerns the user: follow and unfollow, the black list, reports, a private message.
// The zone first draws the account it was handed (often only a uid), then again after the
// profile reply, which also loads the posts and the album. The own zone (MyZoneViewController)
// builds on it.

#include "ActionSheetDelegate.h"
#include "AlertViewDelegate.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "PYXRefreshTableHeaderView.h"
#include "ScrollViewDelegate.h"

#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class Account;
class BlackList;
class FeedBack;
class Gift;
class KUserDetailTableViewV2;
class PhotoAlbum;
class PhotoList;
class PYXSimpleRefreshTableHeaderView;
class RQPageControl;
class Room;
class UIAsyncImageView;
class UserRelation;
class WeiBo;
class WeiBoList;
namespace ui {
class Button;
class Control;
class ImageView;
class Label;
class ScrollView;
class View;
}

class UserDetailViewController : public KBaseViewController,
                                 public KTableDelegate,
                                 public ui::ScrollViewDelegate,
                                 public ui::AlertViewDelegate,
                                 public PYXRefreshTableHeaderDelegate {
    Q_OBJECT
public:
    enum Context { ContextRelationship = 1, ContextFollow, ContextUnfollow, ContextBlackCheck, ContextBlackAdd, ContextBlackDel };
    static constexpr int kPhotoSheetTag = 1001;
    static constexpr int kMoreSheetTag = 1002;
    static constexpr int kReportSheetTag = 1003;
    static constexpr double kBandTop = 238;

    explicit UserDetailViewController(QObject *parent = nullptr);
    ~UserDetailViewController() override;

    // The set-up of the screen factory: {"account": {"uid"} or {"directAPIPath", "isDirectAPI"}}.
    static void configure(UserDetailViewController *zone, const fnd::Value &setup);

    std::shared_ptr<Account> account() const { return m_account; }
    void setAccount(std::shared_ptr<Account> account);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void cancelRequest() override;

    // ---- loading ----
    void refresh();
    void getAccountRefresh();
    void getReleaseWeiboRefresh();
    void getReleaseWeiboMore();
    virtual void updateView();
    void reDraw(const std::shared_ptr<Account> &account);
    void addToAlbum(const PhotoList &list);
    void insertToAlbum(const PhotoList &list, int position);

    // ---- actions ----
    virtual void onFocus(ui::View *sender);
    virtual void onNewsButtonClick(ui::View *sender);
    bool checkHaveChangeToPush(ui::View *sender);
    void imageClicked();
    void showActionSheetView();
    void showInfoImage();
    void onHeadViewButtonClicked();
    void pushRecentLikeUserZone(const std::shared_ptr<Account> &account);
    void onRefresh();
    // A face of the recent-likers row that carries an account opens that user's plain zone.
    void onImageClick(ui::Control *sender);
    void onRemindViewClicked();
    virtual void getPost();
    void getFans();
    void getFollowers();
    void openPeopleList(int type, const QString &titleKey);
    void getFavorite();
    void onHeChangClick();

    // ---- follow, black list, report ----
    void doAction(int context);
    void checkBlackList();
    void addBlackList();
    void delBlackList();
    void showActionSheetViewBlackList();
    void showActionSheetViewReport();
    void alertAction();
    void reportUser(const QString &reason);

    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void willDismissWithButtonIndex(ui::AlertView *alert, int buttonIndex) override;

    // ---- table and scrolling ----
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

    // ---- pull to refresh ----
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) override;
    PYXSimpleRefreshTableHeaderView *pullHeader() const;

    // ---- header pager dots and first-run overlays ----
    void creteatePageControl();
    RQPageControl *pageControl() const;
    // The zone's picture guide over the window, once per app version and screen class.
    void showGuidePage();
    void guideViewDisappear();
    ui::View *guideView() const { return guideView_; }
    // Once per app version: the tile strip is shown scrolled to its end, then scrolls back.
    void showSlideView();
    virtual void scrollButtonsView() {}

    // ---- state (tests and the own zone) ----
    bool isMyZone() const { return isMyZone_; }
    bool isFollowed() const { return m_isFollowed; }
    bool needsRefresh() const { return needRefresh; }
    std::shared_ptr<PhotoAlbum> photos() const { return photos_; }
    const std::vector<std::shared_ptr<WeiBo>> &allPosts() const { return m_allWeiboList; }
    WeiBoList *weiboList() const { return m_weiboList.get(); }
    BlackList *blackList() const { return m_blackList.get(); }
    UserRelation *relation() const { return m_ur.get(); }
    FeedBack *feedBack() const { return feedBack_.get(); }
    KUserDetailTableViewV2 *tableView() const;
    double backgroundTranslation() const { return synchronizationY; }
    double hiddenHeight() const { return imageBackgroundHidenHeight; }
    ui::View *headInfoCard() const { return m_headView; }
    UIAsyncImageView *headLevelImage() const;

    // Header parts.
    UIAsyncImageView *zoneBackgroundImageView = nullptr;
    ui::View *zoneBackgroundView = nullptr;
    ui::View *backgroundColorView = nullptr;
    UIAsyncImageView *userDetailHeadView = nullptr;
    ui::Label *labelUserDetailViewnameLabel = nullptr;
    ui::ImageView *imageViewGender = nullptr;
    UIAsyncImageView *asyncVLevelImage = nullptr;
    ui::Label *levelNumber = nullptr;
    ui::Label *levelName = nullptr;
    ui::View *authView = nullptr;
    ui::Label *authTextLabel = nullptr;
    ui::ImageView *authTextBackground = nullptr;
    ui::ImageView *authImageView = nullptr;   // the verified badge after the level name
    ui::View *signatureView = nullptr;
    ui::Label *labelUserDetailViewnearestWeibo = nullptr;
    ui::ImageView *signatureBackgroundImgView = nullptr;
    ui::View *likeListenView = nullptr;
    ui::Label *labelFavouriteCount = nullptr;
    ui::Label *labelListenCount = nullptr;
    ui::ImageView *imageViewLike = nullptr;
    ui::ImageView *imageViewListen = nullptr;
    ui::Label *fansCountLabel = nullptr;
    ui::Label *followerCountLabel = nullptr;
    ui::Label *photoCountLabel = nullptr;
    ui::Label *hechangCountLabel = nullptr;
    ui::Label *productCountLabel = nullptr;
    ui::Label *favouriteCountLabel = nullptr;
    ui::Label *blackListLabel = nullptr;
    ui::Label *labelRoom = nullptr;
    ui::Label *labelRecentLike = nullptr;
    std::array<UIAsyncImageView *, 6> asyncVLastLikeMeViewHeads{};
    ui::Label *m_signProductLabel = nullptr;
    UIAsyncImageView *asyncVFans = nullptr;
    UIAsyncImageView *asyncVFollowes = nullptr;
    UIAsyncImageView *asyncVPhotoes = nullptr;
    UIAsyncImageView *asyncVHechang = nullptr;
    UIAsyncImageView *asyncVFavourites = nullptr;
    UIAsyncImageView *asyncVLikeMe = nullptr;
    UIAsyncImageView *m_asyncVBlackList = nullptr;
    ui::View *blackListView = nullptr;
    UIAsyncImageView *asyRoom = nullptr;
    ui::ScrollView *buttonsScrollView = nullptr;
    ui::ScrollView *headerPager = nullptr;
    ui::Button *focusButton = nullptr;
    ui::Button *moreButton = nullptr;
    ui::Button *photosButton = nullptr;
    ui::Button *moneyBtn = nullptr;
    ui::View *remindView = nullptr;
    // The caption over the posts: in the own zone a tap opens the own post list (getPost).
    ui::Control *postsCaption() const { return postsCaption_; }
    QPointer<UIAsyncImageView> m_headLevelImage;   // the level badge of the big head card
    QPointer<ui::ImageView> m_headViewGenderImage;   // the gender sign beside the card's name

protected:
    virtual void onTableDataNotification(const QString &) {}
    virtual void onOwnRequestStatus(int, int) {}
    bool isMyZone_ = false;
    bool needRefresh = true;
    int uploadPhotoType = 0;
    std::shared_ptr<Account> m_account;
    std::shared_ptr<PhotoAlbum> photos_;
    std::unique_ptr<WeiBoList> m_weiboList;
    std::vector<std::shared_ptr<WeiBo>> m_allWeiboList;
    QPointer<KUserDetailTableViewV2> table_;
    void reloadPosts();
    // The page dots and the gift reminder stay above the rows.
    void bringOverlaysToFront();
    void finishPullHeader();
    // The signature block for the account: its text (or the server's default), grown to fit.
    void drawSignature(const std::shared_ptr<Account> &account);
    // Shows a header tile's picture from the server (the bundled `fallback` while it loads, or
    // alone without an address), drawn as the bundled tile pictures are.
    static void showTilePicture(UIAsyncImageView *tile, const QString &url, const QString &fallback);

private:
    void buildHeader();
    UIAsyncImageView *makeTile(ui::View *strip, int index, const QString &caption, ui::Label **countLabel);
    void showSignatureText(const QString &text);
    // The verification block (text and badge) and the like/listen row below it.
    void drawVerification(const std::shared_ptr<Account> &account);
    void placeAuthBadge();
    // The room tile shows the room's cover when it has one.
    void showRoomCover(const std::shared_ptr<Room> &room);
    // Places the signature, the verification text and the counts one below the other inside the
    // header, and the name and level rows above them.
    void fitTextBlock();
    void onProfileStatus(int status);
    void onPostsStatus(int status, bool firstPage);
    void onAlbumStatus(int status);
    void onRelationStatus(int context, int status);
    void sendBlackList(int context);
    void onBlackListStatus(int context, int status);
    void applyFollowPictures();
    void openAlbum();
    void openRoom();
    bool signedInUserIsAnonymous() const;
    bool isOwnAccount() const;
    void push(ui::ViewController *next);
    // Asks the coin balance; the answer goes on the account and titles the money button.
    void sendGetBalance();
    void showBalance(std::int64_t coins);

    std::shared_ptr<Account> m_user;
    std::unique_ptr<Gift> gift_;
    ui::Control *postsCaption_ = nullptr;
    ui::ImageView *postsArrow_ = nullptr;
    std::unique_ptr<UserRelation> m_ur;
    int urContext_ = 0;
    std::unique_ptr<BlackList> m_blackList;
    std::unique_ptr<FeedBack> feedBack_;
    bool m_isFollowed = false;
    bool isBusy = false;
    double imageBackgroundHidenHeight = 0;
    double beforeOffsetY = 0;
    double beforeOffsetX = 0;
    double synchronizationY = 0;
    int rotateType_ = 0;
    double initialSignatureY_ = 0, initialSignatureHeight_ = 0, initialSignatureLabelHeight_ = 0;
    // The header's first gaps and heights, which later drawings keep.
    double initialLevelGap_ = 0, initialBadgeGap_ = 0, initialAuthGap_ = 0, initialAuthHeight_ = 0, initialAuthLabelHeight_ = 0;
    double initialLikeListenGap_ = 0;
    // The name row's views with their first y, from which they rise as the signature strip
    // rises above its first place.
    std::vector<std::pair<QPointer<ui::View>, double>> nameRowBaseY_;
    std::array<double, 3> initialLikeGaps_{};
    QPointer<ui::View> m_headView;
    QPointer<RQPageControl> pageControl_;
    QPointer<PYXSimpleRefreshTableHeaderView> pyxHead_;
    QPointer<ui::View> guideView_;
};
