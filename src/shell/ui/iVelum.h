#pragma once
// iVelum: the toast queue. One shared object shows short texts one after another in a dark
// rounded box over the first window: 2 s for up to 8 characters, 4 s for 9 to 15, 5 s above; a
// touch fades it out (0.2 s) and shows the next. A text equal to the last queued one is dropped.
// Usage: iVelum::makeText(text)->show(). makeText never answers nullptr: for no text it answers an
// object whose show does nothing.
//
// Timers run on fnd::Scheduler, so tests step them with the test clock. A toast's timer is
// cancelled when that toast is hidden or rebuilt, so it never hides a later toast early.
// Private toasts (new iVelum(text)) are independent of the shared queue and delete themselves
// once hidden.

#include "iVelumMessage.h"
#include "iVelumSettings.h"

#include "Scheduler.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace ui {
class Button;
}

class iVelum : public QObject {
    Q_OBJECT
public:
    explicit iVelum(const QString &text);   // initWithText:
    ~iVelum() override;

    static iVelum *makeText(const QString &text);
    static iVelum *shared();                // the shared object, or nullptr before the first makeText
    static void resetShared();              // tests: drops the shared object and its queue

    void setText(const QString &text);
    QString text() const;                   // the current message's text
    void show();
    void show(int type);
    void showSetting(int type, iVelumSettings *settings);   // show:setting:, the older variant
    void hideToast();
    void removeToast();
    bool isKeyboardOnScreen() const;

    iVelum *setDuration(int ms);
    iVelum *setGravity(int gravity);
    iVelum *setPostion(const QPointF &position);
    iVelum *setGravity(int gravity, int offsetLeft, int offsetTop);
    iVelumSettings *theSettings();

    bool showFromTimer() const { return showFromTimer_; }
    void setShowFromTimer(bool b) { showFromTimer_ = b; }
    ui::Button *view() const;
    int queueLength() const { return int(messages_.size()); }
    // The display time for a text, in seconds (2, 4 or 5 by its length).
    static double displayTime(const QString &text);

private:
    void finishHide();
    std::unique_ptr<iVelumSettings> settings_;
    int offsetLeft_ = 0, offsetTop_ = 0;
    QPointer<QObject> view_;
    QString lastText_;
    std::shared_ptr<iVelumMessage> message_;
    QList<std::shared_ptr<iVelumMessage>> messages_;
    bool showFromTimer_ = false;
    bool hiding_ = false;
    bool private_ = true;
    fnd::TaskId timer_ = 0;
};
