#pragma once
// KBaseViewController: the base of the app's screens. It gives each screen the common
// background, portrait only, event-log lines when it appears and disappears, the request cancel
// on disappear, the first-run guide once per app version and screen class, and the navigation
// helpers that create the app's screens (through ScreenFactory) and push them on this screen's
// navigation stack. pushRadioItemView opens whatever a server-described item points at.

#include "BrisaTableViewController.h"
#include "ActionSheetDelegate.h"
#include "BrisaTableViewControllerDelegate.h"
#include "Value.h"
#include "View.h"
#include "ViewController.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class BrisaTableViewController;
class DeviceInformation;
class ImagePicker;
class ImagePickerDelegate;
class RadioItem;
namespace ui {
class ActionSheet;
class ImageView;
class ScrollView;
}

class KBaseViewController : public ui::ViewController, public BrisaTableViewControllerDelegate, public ui::ActionSheetDelegate {
    Q_OBJECT
public:
    using Block = std::function<void()>;

    explicit KBaseViewController(QObject *parent = nullptr);
    ~KBaseViewController() override;

    // The class name screens are known by (the placeholder answers the name it stands for).
    virtual QString screenClassName() const;
    // What the navigation helper that created this screen handed to it.
    fnd::Value screenSetup() const { return setup_; }
    void setScreenSetup(const fnd::Value &setup) { setup_ = setup; }

    // ---- lifecycle ----
    void viewDidLoad() override;
    void viewDidLoadNotGuide();
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void viewDidUnload() override;
    void setTitle(const QString &title);
    virtual void cancelRequest();
    void setBackground(const QString &imageName);
    bool isFastReload();
    ui::ViewController *rootViewController() const { return root_; }
    void setRootViewController(ui::ViewController *c) { root_ = c; }
    ui::ImageView *backgroundView() const { return background_; }
    // The completion a creator hands to the screen (login, captcha and recording screens run it
    // when they are done).
    void setAction(Block action) { action_ = std::move(action); }
    bool hasAction() const { return bool(action_); }
    void runAction() {
        if (action_)
            action_();
    }

    // ---- first-run guide ----
    void showGuideView();
    void removePlayList();
    void firstLoginGuide(const QString &key, const QStringList &images);
    void brisaTableViewCloseButton() override;
    BrisaTableViewController *guideController() const { return guide_; }
    static QString guideCachePath();

    // ---- navigation ----
    void pushLoginView();
    void pushLoginView(Block action);
    void pushVerficationWithBlock(Block action);
    void pushVerfication();
    void pushRegisterView(const fnd::Value &account = {});
    // `account`: {"uid"} or {"directAPIPath", "isDirectAPI"}; the own zone when it is the user's.
    KBaseViewController *getUserDetailController(const fnd::Value &account);
    void pushUserZoneViewWithUid(const QString &uid);
    void pushUserZoneView(const fnd::Value &account);
    void pushPlayerView();
    void pushPlayerViewWithWeibo(const fnd::Value &weibo);
    void pushManageRoomViewController(int type);
    void pushMyBalance();
    void showFindFriendView();
    void showLocalMusicView();
    void pushDareVizozuView();
    void pushBanZouDetail(const fnd::Value &song);
    void pushBanZouDetailWithBzid(const QString &bzid);
    void pushRoomList(const fnd::Value &roomList);
    void pushSettingView();
    void pushHelpView() {}
    void pushRecordRoom(const fnd::Value &song);
    // `song`: {"uid", "fileURL" (a file path or URL text)}.
    void pushRecordRoom(const fnd::Value &song, bool isVideo);
    void pushVideoLivingRoom(const fnd::Value &room);
    void pushVideoModelSettingViewController();
    void pushPostMessageWithSong(const fnd::Value &song);
    void pushPostMessageWithWeibo(const fnd::Value &weibo);
    void pushProvisionController();
    void pushRadioItemView(const RadioItem &item);

    // ---- pictures ----
    // The photo library (every media type it offers, editing allowed), presented by this screen.
    // Answers the picker, or null when none was presented.
    ImagePicker *OpenPhoLibray(ImagePickerDelegate *delegate);
    // After the camera permission (answered on the main queue): a refusal shows the camera toast;
    // without a camera nothing is presented. The picker is presented by the window's root screen.
    void OpenCanmera(ImagePickerDelegate *delegate);
    // The sheet "photo library" (button 0) / "camera" (button 1) / cancel, in the key window.
    // `delegate` is told of the tap; an ActionSheetDelegate that is also an ImagePickerDelegate
    // (a screen) gets the picker through this screen's clickedButtonAtIndex.
    ui::ActionSheet *actionMenu(ui::ActionSheetDelegate *delegate);
    // The same sheet with a title; an anonymous user logs in first.
    void actionMenuBackgroundImage(ui::ActionSheetDelegate *delegate);
    void actionMenuHeadImage(ui::ActionSheetDelegate *delegate);
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;

    // The screen pushed last by any helper (tests follow dispatch with it).
    static QPointer<ui::ViewController> lastPushed;

private:
    void push(KBaseViewController *next);
    void pushFromTop(KBaseViewController *next);
    // The composer with the song ("uSong") or post ("outsideWeibo") to send; login first.
    void pushPostMessage(const QString &key, const fnd::Value &item);
    void openURLOutside(const RadioItem &item);
    ui::ActionSheet *showActionMenu(ui::ActionSheetDelegate *delegate, const QString &title);
    void actionMenuWithTitle(ui::ActionSheetDelegate *delegate, const QString &title);

    fnd::Value setup_;
    Block action_;
    QPointer<ui::ViewController> root_;
    ui::ImageView *background_ = nullptr;
    QPointer<BrisaTableViewController> guide_;
    double timeBefore_ = 0;
    std::unique_ptr<DeviceInformation> deviceInfo_;
};
