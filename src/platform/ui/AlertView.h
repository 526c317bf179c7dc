#pragma once
// ui::AlertView: a modal box over the key window with a title, a message, optional text inputs
// and buttons. The cancel button has index 0 when there is one; the others follow in order.
// Two buttons sit side by side (cancel left), more are stacked with cancel last. A tap tells the
// delegate (weak) clickedButtonAtIndex, willDismiss and didDismiss; the alert then removes and
// deletes itself. Screens create it with new, configure it and call show().

#include "View.h"
#include "WeakRef.h"

namespace ui {

class AlertViewDelegate;
class Button;
class Label;
class TextField;

class AlertView : public View {
    Q_OBJECT
public:
    enum Style { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

    AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
              const QString &cancelButtonTitle, const QStringList &otherButtonTitles = {});
    ~AlertView() override;

    QString title() const { return title_; }
    void setTitle(const QString &t) { title_ = t; }
    QString message() const { return message_; }
    void setMessage(const QString &m) { message_ = m; }
    AlertViewDelegate *delegate() const;
    void setDelegate(AlertViewDelegate *d);
    Style alertViewStyle() const { return style_; }
    void setAlertViewStyle(Style s);
    TextField *textFieldAtIndex(int index) const;

    int addButtonWithTitle(const QString &title);
    QString buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return int(titles_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    int firstOtherButtonIndex() const;
    Button *buttonAtIndex(int index) const;   // after show()
    bool isVisible() const { return visible_; }

    void show();
    void dismissWithClickedButtonIndex(int index, bool animated);

    // Every alert on screen now (tests find them here).
    static QList<AlertView *> visibleAlerts();

private:
    void build();
    QString title_, message_;
    QStringList titles_;
    int cancelIndex_ = -1;
    Style style_ = Default;
    View *box_ = nullptr;
    QList<Button *> buttons_;
    QList<TextField *> fields_;
    bool visible_ = false, dismissing_ = false;
    WeakRef<AlertViewDelegate> delegate_;
};

}  // namespace ui
