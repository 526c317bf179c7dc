#pragma once
// The settings form of the user's own room and family: by `managerType` 0 the room just made,
// 1 the room's settings, 2 a new family, 3 the family and its room. It loads the room or family
// and the server's restriction lists, builds its rows once both are there, and saves through
// the room's edit requests. Nothing counts as saved before the server says so: a refused save
// keeps every row as typed.

#include "AlertViewDelegate.h"
#include "ActionSheetDelegate.h"
#include "ImagePickerDelegate.h"
#include "KBaseViewController.h"
#include "TFActionItem.h"
#include "TFBoolItem.h"
#include "TFImageItem.h"
#include "TFLongTextItem.h"
#include "TFNumberItem.h"
#include "TFRadioItem.h"
#include "TFTableViewManager.h"
#include "TFTextItem.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class ManageTableView;
class OnOffSwitch;
class Room;
class SNSCenter;
class TFTableViewItem;
namespace ui {
class Button;
}

class NewManageRoomViewController : public KBaseViewController,
                                 public TFTableViewManagerDelegate,
                                 public ui::AlertViewDelegate,
                                 public ImagePickerDelegate {
    Q_OBJECT
public:
    explicit NewManageRoomViewController(QObject *parent = nullptr);
    ~NewManageRoomViewController() override;

    int managerType() const { return managerType_; }
    void setManagerType(int type) { managerType_ = type; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The title bar's save button.
    void saveSetting();
    // The loads and the row building (once both the record and the lists are there).
    void getRoomId();
    void getFamilyInfo();
    void checkRoomRestrits();
    void updateRoomView();
    // 0 legal (or empty), 2 illegal: Chinese characters, Latin letters, digits and "_" only.
    static int textLegal(const QString &text);
    // The options of a restriction list: "无限制" for values below 1, else the number with
    // `unit`; values that are no number (nested, text) are left out, repeats shown once.
    static QStringList restrictOptions(const fnd::Value &list, const QString &unit);

    // ---- what the form shows (tests read it) ----
    Room *room() const { return room_.get(); }
    TFTableViewManager *manager() const { return manager_; }
    ManageTableView *manageTableView() const { return manageTableView_; }
    ui::Button *saveButton() const { return saveButton_; }
    bool hasLoadRoomInfo() const { return hasLoadRoomInfo_; }
    bool hasLoadConfig() const { return hasLoadConfig_; }
    int secondSection() const { return secondSection_; }
    int showSection() const { return fiveSection_; }
    int passwordSection() const { return sixSection_; }
    TFTextItem *familyNameItem() const { return familyNameItem_; }
    TFTextItem *nameItem() const { return nameItem_; }
    TFImageItem *imageItem() const { return imageItem_; }
    TFLongTextItem *longfieldItem() const { return longfieldItem_; }
    TFNumberItem *qqGroupItem() const { return qqGroupItem_; }
    TFBoolItem *showItem() const { return showItem_; }
    TFRadioItem *modeItem() const { return modeItem_; }
    TFActionItem *whiteListItem() const { return whiteListItem_; }
    TFBoolItem *passwordSwitchItem() const { return passwordSwitchItem_; }
    TFNumberItem *passwordItem() const { return passwordItem_; }
    TFRadioItem *chatRestrictItem() const { return chatRestrictItem_; }
    TFRadioItem *giftRestrictItem() const { return giftRestrictItem_; }
    TFRadioItem *levelRestrictItem() const { return levelRestrictItem_; }
    TFActionItem *buttonItem() const { return buttonItem_; }
    // The hub of the new room's announcement (type 0), once sent.
    SNSCenter *snsCenter() const { return snsCenter_.get(); }

    // ---- delegates ----
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) override;

    // The cover's picture source sheet (the cover row's tap).
    void showActionSheet();
    void toWhiteListViewController();

private:
    enum class Task { None, Load, Save, Create, Dissolve };

    int addSecondControls(const QString &coverValue);
    int addThirdSection(const QString &title);
    int addFourthSection(const QString &value);
    int addFivthSection(const QString &currentMode);
    int addSixthSection(const QString &passwordValue);
    int addSeventhControls();
    int addFirstControls(const QString &value);
    int addOptionSection(TFRadioItem *&kept, const QString &title, const QString &value, const QStringList &options);
    int addButton(const QString &title);
    void pushOptions(TFRadioItem *item);
    void showAlertView();
    void editRoom();
    void addFamily();
    void delFamily();
    void startRoomRequest(Task task);
    void onRoomStatus(int status);
    void onSwitchStatus(int status);
    void askMode(const QString &title, const QString &message, QPointer<ui::AlertView> *kept);

    int managerType_ = -1;
    std::unique_ptr<Room> room_;
    std::unique_ptr<OnOffSwitch> onOffswitch_;
    std::unique_ptr<SNSCenter> snsCenter_;
    Task task_ = Task::None;
    bool hasLoadRoomInfo_ = false, hasLoadConfig_ = false, built_ = false, isModeChange_ = false;
    bool roomLoading_ = false, configLoading_ = false;
    // The show mode the server holds (loaded, then each saved one): a save is a mode change
    // against it, not against the record, which an unconfirmed or refused save already changed.
    bool serverShowRoom_ = false;

    ManageTableView *manageTableView_ = nullptr;
    TFTableViewManager *manager_ = nullptr;
    ui::Button *saveButton_ = nullptr;

    int firstSection_ = -1, secondSection_ = -1, thirdSection_ = -1, fourthSection_ = -1, fiveSection_ = -1,
        sixSection_ = -1, buttonSection_ = -1, chatRestrictSection_ = -1, giftRestrictSection_ = -1,
        levelRestrictSection_ = -1;
    QPointer<TFTextItem> familyNameItem_, nameItem_;
    QPointer<TFImageItem> imageItem_;
    QPointer<TFLongTextItem> longfieldItem_;
    QPointer<TFNumberItem> qqGroupItem_, passwordItem_;
    QPointer<TFBoolItem> showItem_, passwordSwitchItem_;
    QPointer<TFRadioItem> modeItem_, chatRestrictItem_, giftRestrictItem_, levelRestrictItem_;
    QPointer<TFActionItem> whiteListItem_, buttonItem_;
    QPointer<ui::AlertView> modeAlert_, createAlert_, dissolveAlert_, dissolveAgainAlert_;
};
