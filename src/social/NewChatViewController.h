#pragma once
// The private conversation with one other user: both sides' messages as bubbles, kept up to date
// by asking for newer messages every 5 seconds while the screen is visible, the typed text sent,
// older messages loaded by pulling the table down, and one message deleted after two
// confirmations. Opened with the set-up {"privateMessageFromID", "userName"} (and optionally
// "newCount", the conversation's unread messages, taken off the app's counter after the first
// load).
//
// Every reply is handled by the kind of request that asked for it, and a message already shown
// is never shown twice; a send that fails puts its text back into the input.

#include "ActionSheet.h"
#include "AlertView.h"
#include "Button.h"
#include "AlertViewDelegate.h"
#include "GrowingTextView.h"
#include "KBaseViewController.h"
#include "NSQuellData.h"
#include "PYXRefreshTableHeaderView.h"
#include "PrivateMessage.h"
#include "UIQuellTableView.h"

#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

class PrivateMessageList;
class ProgressBox;
namespace ui {
class ActionSheet;
class AlertView;
}
namespace ui {
class Button;
class ScrollView;
}
namespace fnd {
struct KeyChange;
}

class NewChatViewController : public KBaseViewController,
                              public UIQuellTableViewDataSource,
                              public UIQuellTableViewDelegate,
                              public PYXRefreshTableHeaderDelegate,
                              public GrowingTextViewDelegate,
                              public ui::AlertViewDelegate {
    Q_OBJECT
public:
    // Seconds between two asks for newer messages.
    static constexpr double kPollInterval = 5.0;

    explicit NewChatViewController(QObject *parent = nullptr);
    ~NewChatViewController() override;

    QString privateMessageFromID;
    QString userName;
    int newCount = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void refreshMySelf();
    void sendMessage_Click();
    void back();

    int rowsForQuellTable(UIQuellTableView *) override;
    NSQuellDataPtr quellTableViewDataForRow(UIQuellTableView *, int row) override;
    void delegateMessagesForIndexPath(const NSQuellDataPtr &bubble) override;

    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) override;

    void growingTextViewWillChangeHeight(GrowingTextView *, double height) override;
    void growingTextViewDidBeginEditing(GrowingTextView *) override;

    using KBaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;

    // ---- what the screen holds (tests read these) ----
    UIQuellTableView *chatTableView() const { return chatTableView_; }
    GrowingTextView *textView() const { return textView_; }
    ui::Button *sendButton() const { return sendButton_; }
    ui::View *inputView() const { return inputView_; }
    PrivateMessageList *privateMessageList() const { return list_.get(); }
    const std::vector<NSQuellDataPtr> &chatArray() const { return chatArray_; }
    const std::vector<PrivateMessage> &messageArray() const { return messageArray_; }
    QString messageString() const { return messageString_; }

private:
    enum class Kind { Poll, Older, Send, Delete };
    void startRequest(Kind kind);
    void onStatus(const fnd::KeyChange &change);
    void appendMessages();
    void scrollAfterReply(int countBefore);
    void takeUnreadOff();
    // Bubbles above, input bar at the bottom of what is left above the keyboard; the end of the
    // bubbles comes into view.
    void moveInputBar(double keyboardHeight);
    bool layoutBars(double keyboardHeight);
    void hideProgress();

    QPointer<UIQuellTableView> chatTableView_;
    QPointer<GrowingTextView> textView_;
    QPointer<ui::View> inputView_;
    QPointer<ui::Button> sendButton_;
    QPointer<ui::View> clearView_;
    QPointer<ProgressBox> progress_;
    PYXRefreshTableHeaderView *pyxView_ = nullptr;
    std::unique_ptr<PrivateMessageList> list_;
    Kind kind_ = Kind::Poll;
    int statusToken_ = 0;
    std::vector<NSQuellDataPtr> chatArray_;
    std::vector<PrivateMessage> messageArray_;
    QSet<QString> shownIds_;
    NSQuellDataPtr deleteRow_;
    QString messageString_;
    // The text of the send in flight, put back into the input if the send fails.
    QString sendingText_;
    QPointer<ui::ActionSheet> deleteSheet_;
    QPointer<ui::AlertView> deleteAlert_;
};
