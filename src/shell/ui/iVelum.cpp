/*
 * Queues short texts and shows them one at a time as a dark box on the first window. makeText
 * appends to the shared object's messages_, and show puts up the current message with a timer; the
 * timer or a touch leads to hideToast, which fades the box, and finishHide then drops the shown
 * message and shows the next. While a message is current it is the first element of messages_.
 * Lists of open questions and raised boxes, common to all toasts, let a box move off a question
 * whichever of the two opens first.
 */
#include "iVelum.h"

#include "AlertView.h"
#include "Application.h"
#include "Button.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "QuestionView.h"
#include "Screen.h"
#include "SystemLog.h"
#include "Window.h"

namespace {
iVelum *g_shared = nullptr;
const char *kHideTag = "hideToast";

// The box is sized from measuredText but shows shownText: showSetting measures the newest text
// while it shows the current one. For text of 100 x 20 without an icon the label is 105 x 25 and
// the box 110 x 30.
ui::Button *buildBox(const QString &shownText, const QString &measuredText, const ui::Image &icon) {
    const ui::Font font = ui::Font::systemFontOfSize(16);
    const QSizeF size = font.sizeOfText(measuredText, QSizeF(280, 60), 0, ui::LineBreakMode::WordWrap);
    auto *label = new ui::Label(QRectF(0, 0, size.width() + 5, size.height() + 5));
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::white);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::WordWrap);
    label->setShadowColor(Qt::darkGray);
    label->setShadowOffset(QPointF(1, 1));
    label->setText(shownText);
    auto *box = new ui::Button;
    if (icon.isNull()) {
        box->setFrame(QRectF(0, 0, size.width() + 10, size.height() + 10));
        label->setCenter(QPointF(box->width() / 2, box->height() / 2));
    } else {
        const QSizeF is = icon.size();
        // With text of 100 x 20 and an icon of 24 x 24 the box is 139 x 34: the icon starts at x
        // 5, and the label, 105 wide and centred at 86.5, spans 34 to 139.
        const double bw = size.width() + is.width() + 15;
        const double bh = std::max(size.height(), is.height()) + 10;
        box->setFrame(QRectF(0, 0, bw, bh));
        auto *iv = new ui::ImageView(QRectF(5, (bh - is.height()) / 2, is.width(), is.height()));
        iv->setImage(icon);
        box->addSubview(iv);
        label->setCenter(QPointF(is.width() + 10 + (bw - is.width() - 10) / 2, bh / 2));
    }
    box->addSubview(label);
    box->setBackgroundColor(QColor(0, 0, 0, int(0.7 * 255)));
    box->layer()->setCornerRadius(5);
    return box;
}

// Gives the box's centre, not its corner. In a 320 x 480 window bottom gravity gives (160, 435); a
// gravity other than the three constants uses the free position, and the offsets are added in
// every case.
QPointF placement(const iVelumSettings *s, double W, double H, int offsetLeft, int offsetTop) {
    // Portrait is the only orientation of the app.
    QPointF c;
    switch (s->gravity) {
    case iVelumSettings::kGravityTop: c = QPointF(W / 2, 45); break;
    case iVelumSettings::kGravityBottom: c = QPointF(W / 2, H - 45); break;
    case iVelumSettings::kGravityCenter: c = QPointF(W / 2, H / 2); break;
    default: c = s->postition; break;
    }
    return c + QPointF(offsetLeft, offsetTop);
}

// Views on screen that ask the person something (see QuestionView.h), and the toast boxes up.
QList<QPointer<ui::View>> &questions() {
    static QList<QPointer<ui::View>> q;
    return q;
}
QList<QPointer<ui::View>> &toastBoxes() {
    static QList<QPointer<ui::View>> boxes;
    return boxes;
}

// A toast stays clear of what asks the person (an alert, a sheet, the room's count-down), below
// its box or, without room there, above it: the toast would otherwise cover the question.
void clearOfQuestions(ui::View *toast, ui::Window *window) {
    constexpr double kGap = 8;
    QList<ui::View *> asking;
    for (ui::AlertView *alert : ui::AlertView::visibleAlerts())
        asking << alert;
    for (const QPointer<ui::View> &q : questions())
        if (q && !asking.contains(q.data()))
            asking << q.data();
    for (ui::View *question : asking) {
        if (question->window() != window || question->isHidden())
            continue;
        // The area to avoid is the union of the question's visible direct subviews in window
        // coordinates, not its own frame, so a full-window container with a small box in it blocks
        // only the box.
        QRectF taken;
        for (const ui::View *part : question->subviews())
            if (!part->isHidden())
                taken |= question->convertRectToView(part->frame(), nullptr);
        QRectF f = toast->frame();
        if (!f.intersects(taken))
            continue;
        // In a 480-high window with a 40-high toast, a question ending at 300 puts the toast at
        // 308 (348 fits); one ending at 460 would need 508, so the toast goes 8 above its top.
        if (taken.bottom() + kGap + f.height() <= window->height())
            f.moveTop(taken.bottom() + kGap);
        else
            f.moveBottom(taken.top() - kGap);
        toast->setFrame(f);
    }
}

// A question that opens while a toast is up: the toast moves clear of it and over it.
void watchQuestions() {
    static const bool watching = [] {
        static QObject *const owner = new QObject;
        fnd::NotificationCenter::defaultCenter().addObserver(owner, ui::kQuestionViewShown, [](const fnd::Notification &n) {
            // The poster has to pass a ui::View pointer as the object, since it comes back from
            // void* without a check.
            auto *question = static_cast<ui::View *>(const_cast<void *>(n.object));
            questions().removeAll(nullptr);
            if (question && !questions().contains(question))
                questions() << question;
            toastBoxes().removeAll(nullptr);
            for (const QPointer<ui::View> &box : toastBoxes())
                if (ui::Window *window = box->window()) {
                    clearOfQuestions(box, window);
                    window->bringSubviewToFront(box);
                }
        });
        return true;
    }();
    (void)watching;
}

// The box goes up on the window, clear of the questions there, and is followed from then on.
void putUp(ui::Button *box, ui::Window *window) {
    watchQuestions();
    clearOfQuestions(box, window);
    window->addSubview(box);
    toastBoxes().removeAll(nullptr);
    toastBoxes() << box;
}
}  // namespace

iVelum::iVelum(const QString &text) : lastText_(text) {
    message_ = std::make_shared<iVelumMessage>(text);
    messages_ << message_;
}

// The timer's callback holds this object, so it is cancelled here, and g_shared is cleared so that
// makeText builds a new object.
iVelum::~iVelum() {
    removeToast();
    if (g_shared == this)
        g_shared = nullptr;
}

iVelum *iVelum::makeText(const QString &text) {
    if (text.isNull()) {
        // No text: an object whose show does nothing, so makeText(x)->show() is always safe and the
        // queue keeps what it shows.
        static iVelum *const silent = [] {
            auto *v = new iVelum(QString());
            v->message_.reset();
            v->messages_.clear();
            return v;
        }();
        return silent;
    }
    if (!g_shared) {
        g_shared = new iVelum(text);
        // Not private, so finishHide keeps the object when its queue runs empty.
        g_shared->private_ = false;
    } else {
        g_shared->setText(text);
    }
    // A flag left over from a queued show would let the coming show() skip its queue check and
    // rebuild the box of the text already up.
    g_shared->showFromTimer_ = false;
    return g_shared;
}

iVelum *iVelum::shared() { return g_shared; }

void iVelum::resetShared() {
    delete g_shared;
    g_shared = nullptr;
}

void iVelum::setText(const QString &text) {
    // Only the last queued text is compared, so A, B, A queues three. Once the queue has run
    // empty, the same text is accepted again.
    if (!messages_.isEmpty() && messages_.last()->text() == text)
        return;
    lastText_ = text;
    auto m = std::make_shared<iVelumMessage>(text);
    messages_ << m;
    if (!message_)
        message_ = m;
}

QString iVelum::text() const { return message_ ? message_->text() : QString(); }

ui::Button *iVelum::view() const { return static_cast<ui::Button *>(view_.data()); }

double iVelum::displayTime(const QString &text) {
    const int n = int(text.size());
    return n <= 8 ? 2.0 : n <= 15 ? 4.0 : 5.0;
}

bool iVelum::isKeyboardOnScreen() const {
    for (ui::Window *w : ui::Application::sharedApplication()->windows())
        fnd::systemLog(QString("[keyboardWindow description] %1, class is %2").arg(w->description(), "Window"));
    return ui::Application::sharedApplication()->isKeyboardOnScreen();
}

void iVelum::show() { show(iVelumSettings::kNoType); }

void iVelum::show(int type) {
    if (!message_)
        return;
    // Another text is up and this one waits its turn: with [A, B] and A current, show() leaves A
    // alone and finishHide brings B later. With only A queued, a second show() rebuilds its box
    // and restarts the timer.
    if (messages_.last() != message_ && !showFromTimer_) {
        fnd::systemLog(QString("------ error show show timer %1 %2 %3").arg(message_->description(), text()).arg(int(messages_.size())));
        return;
    }
    fnd::systemLog(QString("------ show show timer %1 %2").arg(message_->description(), text()));
    removeToast();
    const iVelumSettings *s = settings_ ? settings_.get() : iVelumSettings::getSharedSettings();
    ui::Window *window = ui::Application::sharedApplication()->firstWindow();
    if (!window)
        return;
    ui::Button *box = buildBox(text(), text(), s->imageForType(type));
    QPointF c = placement(s, window->width(), window->height(), offsetLeft_, offsetTop_);
    if (!ui::Screen::mainScreen().isTallMode() && isKeyboardOnScreen())
        c.ry() -= 30;
    box->setCenter(c);
    timer_ = fnd::afterDelay(this, displayTime(text()), [this] {
        timer_ = 0;
        hideToast();
    }, kHideTag);
    putUp(box, window);
    view_ = box;
    box->addTarget(this, [this](ui::Control *) { hideToast(); }, ui::ControlEventTouchDown);
}

// Unlike show(), it ignores settings_ and doesn't stop when newer texts wait: it rebuilds the
// current box. The time follows the newest text with wider limits: up to 20 characters give 2 s,
// 21 to 30 give 4 s, more give 5 s.
void iVelum::showSetting(int type, iVelumSettings *settings) {
    if (messages_.isEmpty() || messages_.first() != message_)
        return;
    removeToast();
    const iVelumSettings *s = settings ? settings : iVelumSettings::getSharedSettings();
    ui::Window *window = ui::Application::sharedApplication()->firstWindow();
    if (!window)
        return;
    ui::Button *box = buildBox(text(), lastText_, s->imageForType(type));
    box->setCenter(placement(s, window->width(), window->height(), offsetLeft_, offsetTop_));
    const int n = int(lastText_.size());
    const double seconds = n <= 20 ? 2.0 : n <= 30 ? 4.0 : 5.0;
    timer_ = fnd::afterDelay(this, seconds, [this] {
        timer_ = 0;
        hideToast();
    }, kHideTag);
    putUp(box, window);
    view_ = box;
    box->addTarget(this, [this](ui::Control *) { hideToast(); }, ui::ControlEventTouchDown);
}

void iVelum::hideToast() {
    // A second touch during the fade does nothing, so one toast can't drop two messages.
    if (hiding_ || !view_)
        return;
    hiding_ = true;
    // This toast's timer has no more work: a touch came first.
    if (timer_) {
        fnd::Scheduler::instance().cancel(timer_);
        timer_ = 0;
    }
    ui::Button *box = view();
    // The fade can end after this object is deleted, so its callback goes through a QPointer.
    QPointer<iVelum> self(this);
    ui::View::animate(0.2, [box] { box->setAlpha(0); }, [self](bool) {
        if (self)
            self->finishHide();
    });
}

void iVelum::finishHide() {
    hiding_ = false;
    removeToast();
    if (!messages_.isEmpty())
        messages_.removeFirst();
    message_.reset();
    if (!messages_.isEmpty()) {
        message_ = messages_.first();
        // Lets show() pass its queue check: with [B, C] left, B is current but not last. show()
        // has no type, so these texts go up without an icon.
        showFromTimer_ = true;
        show();
    } else if (private_) {
        deleteLater();
    }
}

void iVelum::removeToast() {
    if (timer_) {
        fnd::Scheduler::instance().cancel(timer_);
        timer_ = 0;
    }
    if (view_) {
        ui::Button *box = view();
        view_ = nullptr;
        box->removeFromSuperviewAndDelete();
    }
}

iVelumSettings *iVelum::theSettings() {
    // The first setter call copies the shared settings, so changes stay with this toast and later
    // changes of the shared ones no longer reach it.
    if (!settings_)
        settings_ = iVelumSettings::getSharedSettings()->copy();
    return settings_.get();
}

iVelum *iVelum::setDuration(int ms) {
    theSettings()->duration = ms;
    return this;
}

iVelum *iVelum::setGravity(int gravity) {
    theSettings()->gravity = gravity;
    return this;
}

iVelum *iVelum::setPostion(const QPointF &position) {
    theSettings()->postition = position;
    return this;
}

// The offsets live in the toast, not in its settings, so showSetting applies them too, and the
// one-argument overload leaves them as they were.
iVelum *iVelum::setGravity(int gravity, int offsetLeft, int offsetTop) {
    theSettings()->gravity = gravity;
    offsetLeft_ = offsetLeft;
    offsetTop_ = offsetTop;
    return this;
}
