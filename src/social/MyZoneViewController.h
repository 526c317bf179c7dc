#pragma once
// MyZoneViewController: the zone of the signed-in user (the fourth tab's root, and the screen
// every face of the user opens). Besides the zone it uploads album photos, changes the head image
// and the zone background, opens the profile editor, the own black list and the own posts, shows
// the new-fans and new-gift badges, empties itself on logout and covers itself with the login
// prompt while nobody is signed in. The tab root listens to the app's notifications; a pushed
// own zone (`hasNoNotifCenter`) listens to none.

#include "ImagePickerDelegate.h"
#include "LoginButton.h"
#include "UserDetailViewController.h"

#include <QStringList>

class MyZoneViewController : public UserDetailViewController, public ImagePickerDelegate, public loginDelegate {
    Q_OBJECT
public:
    enum UploadType { UploadHeadImage = 0, UploadAlbumPhoto = 1, UploadBackground = 2 };

    explicit MyZoneViewController(QObject *parent = nullptr);
    ~MyZoneViewController() override;

    bool hasNoNotifCenter() const { return hasNoNotifCenter_; }
    void setHasNoNotifCenter(bool v) { hasNoNotifCenter_ = v; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void updateView() override;

    void onFocus(ui::View *sender) override;
    void onNewsButtonClick(ui::View *sender) override;
    void onBackgroundImageControlClicked();
    void getPost() override;
    void clearBadge();
    void clearGiftBadge();
    void setNotifications();
    void showLoginButton();
    void showDefaultInfo();
    void readFromCache();
    // The first-run slide's second half: the tile strip scrolls back to its start.
    void scrollButtonsView() override;

    // A picked picture for what `uploadPhotoType` says (0 head image, 1 album photo, 2 background).
    void uploadImage(const QImage &image);
    void setUploadPhotoType(int type) { uploadPhotoType = type; }
    int uploadType() const { return uploadPhotoType; }
    static QString getBackgroundCacheImage(const QString &fileName);
    QStringList oldFaces() const { return oldFaces_; }
    LoginButton *loginPrompt() const { return m_btnLogin; }
    ui::Control *backgroundImageControl() const { return backgroundImageControl_; }

    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) override;
    void fullScreenLoginButtonClicked(LoginButton *button) override;

private:
    void onNotification(const QString &name);
    void onTableDataNotification(const QString &name) override;
    void onUploadStatus(int kind, int status);
    void useSessionAccount();

    bool hasNoNotifCenter_ = false;
    QStringList oldFaces_;
    QPointer<LoginButton> m_btnLogin;
    QPointer<ui::Control> backgroundImageControl_;
    bool registered_ = false;
};
