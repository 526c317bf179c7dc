#pragma once
// ui::AlertView: a modal box over the key window with a title, a message, optional text inputs
// and buttons. The cancel button has index 0 when there is one; the others follow in order.
// Two buttons sit side by side (cancel left), more are stacked with cancel last. A tap tells the
// delegate (weak) clickedButtonAtIndex, willDismiss and didDismiss; the alert then removes and
// deletes itself. Screens create it with new, configure it and call show().

#include "ModalButtonView.h"
#include "WeakRef.h"

namespace ui {

class AlertViewDelegate;
class Button;
class Label;
class TextField;

class AlertView : public ModalButtonView {
    Q_OBJECT
public:
    enum Style { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

    AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
              const QString &cancelButtonTitle, const QStringList &otherButtonTitles = {});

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
    int firstOtherButtonIndex() const;

    void show();

    // Every alert on screen now (tests find them here).
    static QList<AlertView *> visibleAlerts();

protected:
    void tellClicked(int index) override;
    void tellWillDismiss(int index) override;
    void tellDidDismiss(int index) override;
    bool animateClosing(const std::function<void(bool)> &finish) override;

private:
    void build();
    QString title_, message_;
    Style style_ = Default;
    View *box_ = nullptr;
    QList<TextField *> fields_;
    WeakRef<AlertViewDelegate> delegate_;
};

}  // namespace ui
