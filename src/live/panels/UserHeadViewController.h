#pragma once
// The user card laid over a room screen: face, name, gender, the information line, the level or
// verification badge, and follow, album, room actions ("更多"), private chat and gift. The room
// actions follow the viewer's role: the room's or family's owner edits the allow-mic white list,
// appoints deputies, kicks for 24 hours and black-lists; a deputy kicks and black-lists ordinary
// users and mutes protected ones; anybody mutes a user's chat on this device and black-lists.
// A host keeps one card and reuses it (showOver).

#include "ActionSheetDelegate.h"
#include "AlertViewDelegate.h"
#include "ViewController.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class Account;
class BlackList;
class KBaseViewController;
class LiveUser;
class PhotoList;
class Room;
class UIAsyncImageView;
class UserRelation;
namespace ui {
class ActionSheet;
class AlertView;
class Button;
class ImageView;
class Label;
class View;
}

class UserHeadViewController : public ui::ViewController, public ui::ActionSheetDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    enum ButtonTag { Follow = 1, Photos = 2, More = 3, PrivateTalk = 4, SendGift = 5 };
    static constexpr double kMaxNameWidth = 180;

    explicit UserHeadViewController(QObject *parent = nullptr);
    ~UserHeadViewController() override;

    // The host's one card (made on first use, a child of the host), filled for `uid` and laid
    // over the host's whole view.
    static UserHeadViewController *showOver(KBaseViewController *host, std::shared_ptr<Room> room, const QString &uid);

    std::shared_ptr<Room> currentRoom;
    QPointer<KBaseViewController> viewController;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void showHeadViewForUID(const QString &uid);
    void removeMySelf();
    void cancelRequest();
    // Closes an album opened from the card, without animation (the user's own turn opens).
    void dismissPhotoViewController();
    void buttonPressed(int tag);

    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;

    // ---- state the tests read ----
    QString uid() const { return uid_; }
    Account *account() const { return account_.get(); }
    bool isFollowed() const { return followed_; }
    bool isInWhitelist() const { return inWhitelist_; }
    bool isDeputyUser() const { return deputyUser_; }
    bool photoHasLoad() const { return photoHasLoad_; }
    bool inMyBlackList() const;
    ui::ActionSheet *adminSheet() const;
    ui::AlertView *tipsAlert() const;
    ui::AlertView *tipsBlackAlert() const;
    ui::Button *button(int tag) const;
    ui::Label *nameLabel() const { return name_; }
    ui::Label *infoLabel() const { return info_; }
    ui::Label *levelLabel() const { return levelText_; }
    ui::ImageView *genderImageView() const { return gender_; }
    ui::View *cardBody() const { return body_; }
    bool isAdministrator() const;
    bool viewerIsDeputy() const;
    bool isProtectedUser() const;
    // The information line of a profile: relationship, birthday with its sign, city.
    static QString infoLine(int isSingle, const QString &birthday, const QString &city);

private:
    void headViewRefresh();
    void setButtonsEnabled(bool on);
    void getRelation(int action);
    void openAlbum();
    void loadAlbum();
    void showMoreSheet();
    void toggleMute();
    void blackListAction();
    void kickConfirm();
    void addDeputyUser(bool add);
    void whiteList(int action);
    void checkBlackList();
    void updateFollowButton();
    void updateMoreTitle();
    bool needsLogin();
    QString blackTitle() const;

    QString uid_;
    std::unique_ptr<Account> account_;
    std::unique_ptr<UserRelation> relation_;
    std::unique_ptr<PhotoList> photoList_;
    std::unique_ptr<LiveUser> lUser_;
    std::unique_ptr<LiveUser> deputy_;
    std::unique_ptr<BlackList> blackList_;
    bool followed_ = false, photoHasLoad_ = false, inWhitelist_ = false, deputyUser_ = false, profileLoaded_ = false;
    int sheetTag_ = 0;
    QPointer<ui::ActionSheet> sheet_;
    QPointer<ui::AlertView> kickAlert_, blackAlert_;
    QPointer<ui::ViewController> photoVC_;   // the album's navigation, while presented

    ui::View *body_ = nullptr;
    UIAsyncImageView *head_ = nullptr;
    UIAsyncImageView *levelImage_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::Label *info_ = nullptr;
    ui::Label *levelText_ = nullptr;
    QList<ui::Button *> buttons_;
};
