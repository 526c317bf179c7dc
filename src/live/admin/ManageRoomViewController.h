#pragma once
// The older form on which a user creates (or edits) his own live room: it loads the room record,
// shows name, cover, notice, who may queue for the mic, show mode with its white list and the
// password, saves them, and in create mode announces the new room on the SNS platforms whose
// sign-in is still valid. A load cut off while another screen covered the form starts again
// when the form shows: the form never saves a room it has not loaded.

#include "ActionSheetDelegate.h"
#include "AlertViewDelegate.h"
#include "GestureRecognizer.h"
#include "ImagePickerDelegate.h"
#include "KBaseViewController.h"
#include "TextFieldDelegate.h"
#include "TextViewDelegate.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>

#include <memory>

class Room;
class SNSCenter;
class UIAsyncImageView;
namespace ui {
class AlertView;
class Button;
class Control;
class Label;
class ScrollView;
class Switch;
class TextField;
class TextView;
class View;
}  // namespace ui

class ManageRoomViewController : public KBaseViewController,
                                 public ui::AlertViewDelegate,
                                 public ImagePickerDelegate,
                                 public ui::TextFieldDelegate,
                                 public ui::TextViewDelegate,
                                 public ui::GestureRecognizerDelegate {
    Q_OBJECT
public:
    explicit ManageRoomViewController(QObject *parent = nullptr);
    ~ManageRoomViewController() override;

    bool isCreateNewRoom() const { return isCreateNewRoom_; }
    void setIsCreateNewRoom(bool on) { isCreateNewRoom_ = on; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- actions ----
    void ChangeRoomPic();
    void SettingSave();
    void onEditRoomNameClicked();
    void SettingPasswordAndMic(ui::Control *box);
    void switchButton(ui::Control *sw);
    void toWhiteListViewController();
    void hideKeyBord();

    // ---- what the form shows (tests read it) ----
    Room *room() const { return room_.get(); }
    bool isLoaded() const { return loaded_; }
    bool isBusy() const { return task_ != Task::None; }
    bool isModeOn() const { return isModeOn_; }
    bool isShowLayout() const { return showLayout_; }
    QByteArray tempImage() const { return tempImage_; }
    SNSCenter *snsCenter() const { return snsCenter_.get(); }
    ui::ScrollView *backGroundView() const { return backGroundView_; }
    ui::View *liveshowView() const { return liveshowView_; }
    ui::View *viewAllowMic() const { return viewAllowMic_; }
    ui::View *viewSetPassword() const { return viewSetPassword_; }
    UIAsyncImageView *roomImageView() const { return roomImageView_; }
    ui::Label *roomID() const { return roomID_; }
    ui::TextField *roomName() const { return roomName_; }
    ui::TextView *noticeTextView() const { return noticeTextView_; }
    ui::Button *AllowMic() const { return allowMic_; }
    ui::Button *noticeButton() const { return noticeButton_; }
    ui::Switch *liveshowButton() const { return liveshowButton_; }
    ui::Control *allowMicUserlistView() const { return allowMicUserlistView_; }
    ui::Switch *SetPassword() const { return setPassword_; }
    ui::TextField *roomPassword() const { return roomPassword_; }
    ui::Button *confirmButton() const { return confirmButton_; }
    // The mode-change question while it is up.
    ui::AlertView *modeAlert() const;

    // ---- delegates ----
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) override;
    bool shouldChangeCharactersInRange(ui::TextField *field, int location, int length, const QString &text) override;
    void textFieldDidBeginEditing(ui::TextField *field) override;
    void textViewDidBeginEditing(ui::TextView *view) override;
    void textViewDidChange(ui::TextView *view) override;
    bool shouldReceiveTouch(ui::GestureRecognizer *recognizer, const ui::Touch &touch) override;

private:
    enum class Task { None, Load, Save };

    void buildViews();
    void getRoomId();
    void startRequest(Task task);
    void onStatus(int status);
    void updateRoomView();
    void showLiveShowView(bool on);
    void setCover(const QByteArray &jpeg);
    void editRoom();
    void sendThirdPlat();
    void moveUp(bool scrollToTop);

    std::unique_ptr<Room> room_;
    std::unique_ptr<SNSCenter> snsCenter_;
    Task task_ = Task::None;
    bool isModeOn_ = false, isCreateNewRoom_ = false, loaded_ = false, showLayout_ = true, announced_ = false;
    QByteArray tempImage_;

    ui::ScrollView *backGroundView_ = nullptr;
    ui::View *viewRoomInfo_ = nullptr, *liveshowView_ = nullptr, *viewAllowMic_ = nullptr, *viewSetPassword_ = nullptr,
             *viewRoomnotice_ = nullptr;
    UIAsyncImageView *roomImageView_ = nullptr;
    ui::Label *roomID_ = nullptr, *noticeDefaultLabel_ = nullptr;
    ui::TextField *roomName_ = nullptr, *roomPassword_ = nullptr;
    ui::Button *editRoomName_ = nullptr, *allowMic_ = nullptr, *noticeButton_ = nullptr, *confirmButton_ = nullptr;
    ui::TextView *noticeTextView_ = nullptr;
    ui::Switch *liveshowButton_ = nullptr, *setPassword_ = nullptr;
    ui::Control *allowMicUserlistView_ = nullptr;
    QPointer<ui::AlertView> modeAlert_;
};
