#pragma once
// The chat input screen: one line to the room ("talk") or a whisper to one person ("talkto"),
// where the room's own input line is not on screen (the user card over the queue, the audience
// or the family lists opens it). The server's acknowledgement decides: accepted closes the
// screen, refused keeps it open with the text and toasts why.

#include "KBaseViewController.h"
#include "TextViewDelegate.h"

#include <QPointer>

#include <memory>

class Room;
class SVSocketMessage;
namespace ui {
class Button;
class Label;
class TextView;
}

class TempChatViewController : public KBaseViewController, public ui::TextViewDelegate {
    Q_OBJECT
public:
    // Set-up from the screen factory: {"isPrivate": bool, "toUid", "toName", "room": the room's dictionary}.
    explicit TempChatViewController(QObject *parent = nullptr);
    ~TempChatViewController() override;
    static void registerMaker();

    void setPrivate(bool isPrivate) { isPrivate_ = isPrivate; }
    bool isPrivate() const { return isPrivate_; }
    void setToUser(const QString &uid, const QString &nickName);
    void setCurrentRoom(std::shared_ptr<Room> room) { room_ = std::move(room); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void sendMessage();
    void backToPreview();
    void textViewDidChange(ui::TextView *textView) override;

    QString title() const;
    ui::TextView *messageTextView() const;
    ui::Label *holderLabel() const;
    ui::Button *sendButton() const;

private:
    void receiveNotification(const SVSocketMessage &m);

    bool isPrivate_ = true;
    QString toUid_;
    QString toName_;
    std::shared_ptr<Room> room_;
    QPointer<ui::TextView> textView_;
    QPointer<ui::Label> holder_;
    QPointer<ui::Button> send_;
};
