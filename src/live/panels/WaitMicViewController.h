#pragma once
// The mic queue of a room: who sings and who waits. In an ordinary room the entries are song
// requests (made from the song request panel); in a show room they are people, who queue with a
// media choice and pick a song once they hold the mic. The user withdraws his entry or gives up
// the mic; the owner and deputy admins move entries to the top, delete them and cut the singer.
// The list follows the room's signalling messages and the server's queue; refreshes asked for
// while one runs become exactly one more.

#include "KBaseViewController.h"
#include "WaitMicTableView.h"

#include <QPointer>

#include <memory>

class DeviceInformation;
class LiverUserList;
class Room;
class SVSocketMessage;
class UserHeadViewController;
namespace ui {
class ActionSheet;
class Button;
class Label;
class View;
}

class WaitMicViewController : public KBaseViewController, public WaitMicTableViewDelegate {
    Q_OBJECT
public:
    // Set-up from the screen factory: {"room": the room's dictionary}.
    explicit WaitMicViewController(QObject *parent = nullptr);
    ~WaitMicViewController() override;
    static void registerMaker();
    // Why the server refused a mic or song request, as the user reads it.
    static QString refusalText(int errorCode, bool showRoom);

    void setCurrentRoom(std::shared_ptr<Room> room);
    std::shared_ptr<Room> currentRoom() const { return room_; }
    // The room screen (weak); kept for the room's own questions.
    void setVideolivingVC(QObject *screen) { videoliving_ = screen; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void sendGetMicReq();
    // Tag 1: the song request panel; tag 2: join the queue.
    void toDiangeVC(int tag);
    void backtoPreview();
    void startPerform();
    void cancelPerform();
    bool canPushVideoDiangeVC() const;

    // ---- list ----
    void didSelectIndex(const ui::IndexPath &path) override;
    KBaseViewController *viewController() override { return this; }
    bool needMore(WaitMicTableView *) override { return false; }
    void doMore(WaitMicTableView *) override {}
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;

    WaitMicTableView *micTableView() const { return table_; }
    LiverUserList *lUserList() const { return list_.get(); }
    int count() const { return count_; }
    ui::Label *titleLabel() const { return titleLabel_; }
    ui::View *blankView() const { return blankView_; }
    ui::Button *getMicsButton() const { return getMicsButton_; }
    ui::Button *rightButton() const { return rightButton_; }
    ui::ActionSheet *sheet() const;

private:
    enum class SheetAction { Top, Card, CancelOwn, Cut, DeleteOther, GiveUp };
    void onStatus(int status);
    void showBlankView();
    void receiveNotification(const QString &name, const SVSocketMessage &m);
    void showActionSheet();
    void showHeadView(const QString &uid);
    void sendReqmic(const QString &media);
    void chooseMedia(bool video);
    int deviceCores();
    bool isOwnRow(const LiveUser &u) const;

    std::shared_ptr<Room> room_;
    QPointer<QObject> videoliving_;
    WaitMicTableView *table_ = nullptr;
    std::unique_ptr<LiverUserList> list_;
    std::unique_ptr<DeviceInformation> deviceInfo_;
    int count_ = 0;
    bool allowMic_ = false;   // of the last answer (none yet: no)
    QString forbidReason_;
    ui::IndexPath currentIndexPath_;
    QPointer<ui::ActionSheet> sheet_;
    QPointer<ui::ActionSheet> mediaSheet_;
    QList<SheetAction> sheetActions_;
    std::shared_ptr<LiveUser> sheetUser_;
    ui::View *titleView_ = nullptr;
    ui::Label *titleLabel_ = nullptr;
    ui::Button *leftButton_ = nullptr;
    ui::Button *rightButton_ = nullptr;
    ui::Button *getMicsButton_ = nullptr;
    ui::View *blankView_ = nullptr;
};
