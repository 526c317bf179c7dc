/*
 * Shows the private messages exchanged with one user as bubbles, polls for new ones while the
 * screen is visible, and sends, deletes and loads older pages. All of these share one message
 * list: startRequest gives it a fresh context and notes the kind of request, and onStatus handles
 * the answer by that kind. Accepted messages go through appendMessages into chatArray_ and
 * messageArray_, which must stay equal in length and order because one index is used for both.
 * Appearing starts the poll chain, and disappearing stops it and cancels the running request. The
 * input bar and the table are laid out together from the keyboard's height.
 */
#include "NewChatViewController.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Application.h"
#include "Button.h"
#include "ContextError.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "PrivateMessageList.h"
#include "ProgressBox.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SongContext.h"
#include "SystemLog.h"
#include "TextView.h"
#include "iVelum.h"

#include <QDateTime>

namespace {
// Names the delayed poll, so that it can be cancelled without touching the screen's other delayed
// calls.
const QString kPollTag = QStringLiteral("refreshMySelf");
constexpr int kTableTag = 300;
constexpr int kClearViewTag = 400;
// The bar's height at load. Later layout uses the bar's actual height, which changes with the
// text.
constexpr double kInputHeight = 40;
}  // namespace

NewChatViewController::NewChatViewController(QObject *parent) : KBaseViewController(parent) {}

// The observers come off before the requests are ended, so that nothing endRequests does to the
// context can call back into a screen being destroyed.
NewChatViewController::~NewChatViewController() {
    fnd::cancelPrevious(this);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (list_) {
        if (list_->context())
            list_->context()->removeObserver(this);
        list_->endRequests();
    }
}

// Values set on the screen beforehand win; the setup fills in those still empty, with a newCount
// of 0 counting as empty.
void NewChatViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    const fnd::Value setup = screenSetup();
    if (privateMessageFromID.isEmpty())
        privateMessageFromID = setup.QVMStringForKey("privateMessageFromID");
    if (userName.isEmpty())
        userName = setup.QVMStringForKey("userName");
    if (newCount == 0)
        newCount = int(setup.integerForKey("newCount"));

    ui::View *root = view();
    const double w = root->width(), h = root->height();
    // A view that loads again starts with an empty chat. shownIds_ has to be cleared along with
    // the arrays, otherwise the messages fetched anew would be skipped as already shown.
    chatArray_.clear();
    messageArray_.clear();
    shownIds_.clear();
    list_ = std::make_unique<PrivateMessageList>();
    setTitle(userName);
    messageString_.clear();

    // With a height of 480 the table takes the upper 440 points and the input bar the lowest 40.
    chatTableView_ = new UIQuellTableView(QRectF(0, 0, w, h - kInputHeight));
    chatTableView_->setTag(kTableTag);
    chatTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    root->addSubview(chatTableView_);
    pyxView_ = new PYXRefreshTableHeaderView;
    pyxView_->setDelegate(this);
    chatTableView_->setPyxView(pyxView_);
    chatTableView_->setQuellDataSource(this);
    chatTableView_->setQuellDelegate(this);

    // Over the bubbles while the keyboard is up: a tap there ends typing.
    clearView_ = new ui::View(QRectF(0, 0, w, h - kInputHeight));
    clearView_->setTag(kClearViewTag);
    clearView_->setBackgroundColor(Qt::transparent);
    clearView_->setHidden(true);
    clearView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    root->addSubview(clearView_);
    auto *tap = new ui::Button(clearView_->bounds());
    // Ending the edit sends the keyboard away; its hide notification then hides this layer and
    // lowers the input bar.
    tap->addTarget(this, [this](ui::Control *) { view()->endEditing(true); }, ui::ControlEventTouchUpInside);
    clearView_->addSubview(tap);

    inputView_ = new ui::View(QRectF(0, h - kInputHeight, w, kInputHeight));
    inputView_->setBackgroundColor(QColor(236, 236, 236));
    inputView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    root->addSubview(inputView_);
    auto *entry = new ui::ImageView(inputView_->bounds());
    entry->setImage(ui::Image::named(QStringLiteral("MessageEntryBackground.png")).stretchable(13, 22));
    entry->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    inputView_->addSubview(entry);
    // For a width of 320 the text runs from 6 to 250 and the send button from 256 to 314, which
    // leaves 6 points between them and at the right edge.
    textView_ = GrowingTextView::makeChatEntry(QRectF(6, 4, w - 76, kInputHeight - 8), this);
    inputView_->addSubview(textView_);
    sendButton_ = new ui::Button(QRectF(w - 64, 4, 58, kInputHeight - 8));
    sendButton_->setTitle(QStringLiteral("发送"));
    sendButton_->setTitleColor(Qt::white);
    sendButton_->setBackgroundColor(QColor(120, 84, 170));
    sendButton_->layer()->setCornerRadius(5);
    sendButton_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleTopMargin);
    sendButton_->addTarget(this, [this](ui::Control *) { sendMessage_Click(); }, ui::ControlEventTouchUpInside);
    inputView_->addSubview(sendButton_);

    // A view loaded again (after a memory warning) registers afresh: one handler per keyboard move.
    auto &center = fnd::NotificationCenter::defaultCenter();
    for (const char *name : {"UIKeyboardWillShowNotification", "UIKeyboardWillChangeFrameNotification", "UIKeyboardWillHideNotification"})
        center.removeObserver(this, QString::fromLatin1(name));
    // Serves both showing and resizing: when the keyboard changes height while it is up, the bar
    // has to move again.
    const auto shown = [this](const fnd::Notification &n) {
        if (clearView_)
            clearView_->setHidden(false);
        moveInputBar(ui::keyboardFrame(n.userInfo).height());
    };
    center.addObserver(this, QStringLiteral("UIKeyboardWillShowNotification"), shown);
    center.addObserver(this, QStringLiteral("UIKeyboardWillChangeFrameNotification"), shown);
    center.addObserver(this, QStringLiteral("UIKeyboardWillHideNotification"), [this](const fnd::Notification &) {
        if (clearView_)
            clearView_->setHidden(true);
        moveInputBar(0);
    });
}

// Puts back the draft kept by viewWillDisappear and lays the bars out as if no keyboard were up.
void NewChatViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    // The floating tab bar would cover the input and the send button.
    common::hideTabBar(this, true);
    if (textView_)
        textView_->setText(messageString_);
    if (chatTableView_)
        chatTableView_->reloadData();
    // The navigation may have placed the view in a smaller content area than at load.
    layoutBars(0);
}

// Cancels a poll that may still be waiting before starting a new chain, so that two chains do not
// run side by side. The first poll goes out at once.
void NewChatViewController::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    fnd::cancelPrevious(this, kPollTag);
    refreshMySelf();
}

// Keeps the unsent text for the next appearance, then stops both the waiting poll and the request
// under way.
void NewChatViewController::viewWillDisappear(bool animated) {
    if (textView_)
        messageString_ = textView_->text();
    fnd::cancelPrevious(this, kPollTag);
    if (list_)
        list_->cancelRequest();
    KBaseViewController::viewWillDisappear(animated);
}

// Prepares a request; the caller then starts the actual operation on the list. The observer leaves
// the old context before it is replaced, so that a late status of the earlier request is not taken
// for one of the new kind. Needs list_, which viewDidLoad creates.
void NewChatViewController::startRequest(Kind kind) {
    if (list_->context())
        list_->context()->removeObserver(this);
    list_->allocContext(Session::sharedSession());
    kind_ = kind;
    list_->context()->addObserver(this, QStringLiteral("status"),
                                  [this](const fnd::KeyChange &c) { onStatus(c); }, &statusToken_);
    list_->toUid = privateMessageFromID;
}

// One link of the poll chain. If another request is running, this turn is skipped, but the next
// one is still scheduled, so the chain goes on. The interval counts from this call, not from the
// server's answer.
void NewChatViewController::refreshMySelf() {
    if (list_ && !list_->isInFlight()) {
        startRequest(Kind::Poll);
        list_->refresh();
    }
    QPointer<NewChatViewController> self(this);
    fnd::afterDelay(this, kPollInterval, [self] {
        if (self)
            self->refreshMySelf();
    }, kPollTag);
}

// Sends the typed text and empties the field at once, before the answer is known. An empty text
// brings up an alert and starts no request.
void NewChatViewController::sendMessage_Click() {
    const QString text = textView_ ? textView_->text() : QString();
    messageString_ = text;
    if (text.isEmpty()) {
        (new ui::AlertView(QStringLiteral("发送失败！"), QStringLiteral("发送的内容不能为空！"), nullptr,
                           QStringLiteral("确定")))->show();
        return;
    }
    // Keeps the text until the answer arrives, because the field is cleared below; a failed send
    // puts it back from here.
    sendingText_ = text;
    PrivateMessage message = PrivateMessage::messageWithText(text);
    // Written as seconds with six decimals, such as "1700000000.250000", a form that
    // appendMessages can turn back into a number for the bubble.
    message.createTime = QString::number(fnd::wallTime(), 'f', 6);
    startRequest(Kind::Send);
    list_->send(message);
    if (!progress_) {
        progress_ = new ProgressBox(view());
        progress_->show(true);
    }
    textView_->setText(QString());
    // The draft is cleared as well, otherwise viewWillAppear would put the text just sent back
    // into the field.
    messageString_.clear();
}

void NewChatViewController::back() {
    if (ui::NavigationController *nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void NewChatViewController::hideProgress() {
    if (progress_) {
        progress_->removeFromSuperview();
        progress_->deleteLater();
    }
}

// Receives the end of all four kinds of request. Changes carrying another observer's token are
// ignored, as are statuses other than 3 (finished) and 4 (failed).
void NewChatViewController::onStatus(const fnd::KeyChange &change) {
    if (change.context != &statusToken_ || !list_ || !list_->context())
        return;
    const int status = list_->context()->status();
    if (status != 3 && status != 4)
        return;
    // Copied, so that the branches below stay with the request that ended even if something they
    // call starts another one.
    const Kind kind = kind_;
    // A failed poll needs nothing beyond the message, since refreshMySelf has already scheduled
    // the next one. A failed send also gives the text back, and a failed older page closes the
    // pull header.
    if (status == 4) {
        iVelum::makeText(ContextError::errorString(list_->error().code()))->show();
        if (kind == Kind::Send) {
            hideProgress();
            // Nothing was sent: the text goes back where the user typed it, unless he typed anew.
            if (textView_ && textView_->text().isEmpty()) {
                textView_->setText(sendingText_);
                messageString_ = sendingText_;
            }
            fnd::systemLog(QStringLiteral("privateMessage failed"));
        }
        if (kind == Kind::Older && pyxView_ && chatTableView_)
            pyxView_->pyxRefreshScrollViewDataSourceDidFinishedLoading(chatTableView_);
        return;
    }
    // Taken before the new messages are added: scrollAfterReply has to know whether the chat was
    // empty until now.
    const int countBefore = int(chatArray_.size());
    switch (kind) {
    case Kind::Send:
        appendMessages();
        hideProgress();
        sendingText_.clear();
        break;
    case Kind::Poll:
    case Kind::Older:
        // The first successful answer means the unread messages have been fetched, so they leave
        // the app's total here.
        takeUnreadOff();
        appendMessages();
        if (pyxView_ && chatTableView_)
            pyxView_->pyxRefreshScrollViewDataSourceDidFinishedLoading(chatTableView_);
        // With no further page to fetch, the pull header is taken off. This follows the call
        // above, which still needs it to end its loading state.
        if (!list_->hasMoreData() && chatTableView_) {
            chatTableView_->setPyxView(nullptr);
            pyxView_ = nullptr;
        }
        break;
    case Kind::Delete:
        // The bubble is searched for again by pointer, as no index is kept from the confirmation.
        // The same index is then erased from both arrays: removing entry 2 of 5 moves entries 3
        // and 4 down in each, so they still match. The id has to be read before its entry is
        // erased.
        for (size_t i = 0; i < chatArray_.size(); ++i) {
            if (chatArray_[i] != deleteRow_)
                continue;
            fnd::systemLog(QStringLiteral("deleted bubble %1 of %2").arg(i).arg(chatArray_.size()));
            shownIds_.remove(messageArray_[i].messageId);
            chatArray_.erase(chatArray_.begin() + qsizetype(i));
            messageArray_.erase(messageArray_.begin() + qsizetype(i));
            break;
        }
        deleteRow_.reset();
        if (chatTableView_)
            chatTableView_->reloadData();
        return;
    }
    // An older page does not scroll, so the user stays at the place from which he pulled.
    if (!list_->messages.empty() && kind != Kind::Older)
        scrollAfterReply(countBefore);
}

// A total of 5 with 3 new messages here becomes 2; if the total has already dropped to 1, it stops
// at 0. newCount is then cleared, so that later polls do not subtract it again.
void NewChatViewController::takeUnreadOff() {
    if (newCount <= 0)
        return;
    Notification *n = Notification::sharedNotification();
    n->newPrivateMessage = std::max(0, n->newPrivateMessage - newCount);
    newCount = 0;
    n->postNotification();
}

// Adds the reply's messages to the end of both arrays and reloads the table. This goes for older
// pages too, so an index in the arrays says nothing about a message's age. A message without an id
// cannot be recognised again and is added as new.
void NewChatViewController::appendMessages() {
    // Replies come newest first; taken oldest first, bubbles of the same second keep their order.
    for (auto it = list_->messages.rbegin(); it != list_->messages.rend(); ++it) {
        const PrivateMessage &m = *it;
        // Passed over before either array grows, so that both keep the same indices.
        if (m.message.isEmpty())
            continue;
        // A poll that crosses a send, or an older page that overlaps what a poll brought, names
        // messages already shown.
        if (!m.messageId.isEmpty() && shownIds_.contains(m.messageId))
            continue;
        if (!m.messageId.isEmpty())
            shownIds_.insert(m.messageId);
        auto bubble = NSQuellData::dataWithText(m.message, m.createTime.toDouble(), m.isFromMe() ? 0 : 1, m.fromFace);
        bubble->customObj = m.fromUid;
        chatArray_.push_back(std::move(bubble));
        messageArray_.push_back(m);
    }
    if (chatTableView_)
        chatTableView_->reloadData();
}

// Goes to the newest bubble if the chat was empty before, without animation, or if the user was
// already near the end. Someone reading further up is not pulled away.
void NewChatViewController::scrollAfterReply(int countBefore) {
    UIQuellTableView *table = chatTableView_;
    if (!table || table->numberOfSections() == 0)
        return;
    const int section = table->numberOfSections() - 1;
    const ui::IndexPath last = ui::IndexPath::make(table->numberOfRowsInSection(table, section) - 1, section);
    if (countBefore == 0) {
        table->scrollToRowAtIndexPath(last, ui::TableView::ScrollPositionBottom, false);
        return;
    }
    const QList<ui::IndexPath> visible = table->indexPathsForVisibleRows();
    if (visible.isEmpty())
        return;
    const NSQuellDataInternal *row = table->rowAt(visible.back());
    // The reload has already marked the three newest bubbles. With 10 bubbles and one arriving,
    // these are 9 to 11, so a user whose last visible bubble is 10 is taken down, while one who
    // has reached just 8 stays there.
    if (row && row->data->isScroll)
        table->scrollToRowAtIndexPath(last, ui::TableView::ScrollPositionBottom, true);
}

int NewChatViewController::rowsForQuellTable(UIQuellTableView *) { return int(chatArray_.size()); }

// A row outside the array gives a null bubble instead of reading past its end.
NSQuellDataPtr NewChatViewController::quellTableViewDataForRow(UIQuellTableView *, int row) {
    return row >= 0 && row < int(chatArray_.size()) ? chatArray_[size_t(row)] : nullptr;
}

// First of three steps: the sheet, then the alert, then the request. The bubble is remembered by
// pointer, because polls can rebuild the table while the questions are open.
void NewChatViewController::delegateMessagesForIndexPath(const NSQuellDataPtr &bubble) {
    deleteRow_ = bubble;
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("删除该条"));
    deleteSheet_ = sheet;
    sheet->showInView(view());
}

// Sheets other than the delete sheet belong to the base class. Cancelling ends the matter here
// without a request.
void NewChatViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    if (sheet != deleteSheet_) {
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
        return;
    }
    if (buttonIndex != sheet->destructiveButtonIndex())
        return;
    // The confirming button stands first in the list, which is why the alert's handler takes index
    // 0 as the yes.
    auto *alert = new ui::AlertView(QString(), QStringLiteral("确定删除该条私信?"), this, QString(),
                                    {QStringLiteral("确定"), QStringLiteral("取消")});
    deleteAlert_ = alert;
    alert->show();
}

void NewChatViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    if (alert != deleteAlert_ || buttonIndex != 0 || !deleteRow_)
        return;
    // The chosen bubble itself, not the first of the same time.
    for (size_t i = 0; i < chatArray_.size(); ++i) {
        if (chatArray_[i] != deleteRow_)
            continue;
        // The bubble stays on the screen for now; onStatus takes it out once the server has
        // confirmed.
        startRequest(Kind::Delete);
        list_->remove({messageArray_[i]});
        return;
    }
}

// A pull during a running request is ignored, since starting another would replace the context
// whose answer is still awaited.
void NewChatViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) {
    if (list_->isInFlight())
        return;
    startRequest(Kind::Older);
    list_->gotoNextPage();
}

bool NewChatViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) {
    return list_ && list_->isInFlight();
}

// No time of the last load is kept, so the header is given the present moment.
QDateTime NewChatViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::fromMSecsSinceEpoch(qint64(fnd::wallTime() * 1000));
}

// Called before the text field takes its new height, so its frame still gives the old one. Growing
// from 32 to 50 points moves the top of a bar at 440 up to 422 and makes it 58 high; shrinking
// works the same way with a negative difference.
void NewChatViewController::growingTextViewWillChangeHeight(GrowingTextView *, double height) {
    if (!textView_ || !inputView_)
        return;
    const double diff = height - textView_->frame().height();
    QRectF r = inputView_->frame();
    r.setY(r.y() - diff);   // keeps the bottom edge
    inputView_->setFrame(r);
}

void NewChatViewController::growingTextViewDidBeginEditing(GrowingTextView *) {
    // Setting the present offset again without animation stops a scroll that is still running, so
    // the table is at rest when the keyboard comes up.
    if (chatTableView_)
        chatTableView_->setContentOffset(chatTableView_->contentOffset(), false);
}

// The layout has to come first, as the end position depends on the table's new height. With 1000
// points of content, a table of 440 ends at offset 560, and one shortened to 224 by the keyboard
// ends at 776. Content shorter than the table gives 0.
void NewChatViewController::moveInputBar(double keyboardHeight) {
    if (!layoutBars(keyboardHeight))
        return;
    const double end = std::max(0.0, chatTableView_->contentSize().height() - chatTableView_->height());
    chatTableView_->setContentOffset(QPointF(0, end), false);
    inputView_->superview()->bringSubviewToFront(inputView_);
}

// Stacks the table on the bar and the bar on the keyboard. In a view 480 high with a keyboard of
// 216 and a bar of 40, the bar starts at 224 and the table fills the space above. The bar's
// present height is used, so one grown by a long text stays grown. Returns false if the views are
// not in place, and moveInputBar then leaves the scrolling out.
bool NewChatViewController::layoutBars(double keyboardHeight) {
    if (!inputView_ || !chatTableView_ || !inputView_->superview())
        return false;
    const double s = inputView_->superview()->height();
    const double h = inputView_->height();
    const double w = inputView_->superview()->width();
    inputView_->setFrame(QRectF(0, s - keyboardHeight - h, w, h));
    chatTableView_->setFrame(QRectF(0, 0, w, s - keyboardHeight - h));
    // Follows the table exactly, so that it leaves the text field and the send button open to
    // taps.
    if (clearView_)
        clearView_->setFrame(chatTableView_->frame());
    return true;
}
