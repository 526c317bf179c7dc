#pragma once
// ui::ActionSheet: buttons sliding up from the bottom of the key window. Indices: the
// destructive button 0 (when given), then the others in order, the cancel button last. A tap
// tells the delegate (weak) clickedButtonAtIndex, willDismiss and didDismiss; the sheet then
// removes and deletes itself. A tap on the dimmed area above counts as cancel.

#include "View.h"
#include "WeakRef.h"

namespace ui {

class ActionSheetDelegate;
class Button;

class ActionSheet : public View {
    Q_OBJECT
public:
    ActionSheet(const QString &title, ActionSheetDelegate *delegate, const QString &cancelButtonTitle,
                const QString &destructiveButtonTitle, const QStringList &otherButtonTitles = {});
    ~ActionSheet() override;

    QString title() const { return title_; }
    ActionSheetDelegate *delegate() const;
    void setDelegate(ActionSheetDelegate *d);
    int addButtonWithTitle(const QString &title);
    QString buttonTitleAtIndex(int index) const { return titles_.value(index); }
    int numberOfButtons() const { return int(titles_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    int firstOtherButtonIndex() const;
    Button *buttonAtIndex(int index) const;
    bool isVisible() const { return visible_; }

    void showInView(View *view);
    void dismissWithClickedButtonIndex(int index, bool animated);
    void touchesEnded(const Touch &touch) override;

    static QList<ActionSheet *> visibleSheets();

private:
    QString title_;
    QStringList titles_;
    QString cancelTitle_;
    int cancelIndex_ = -1, destructiveIndex_ = -1;
    View *panel_ = nullptr;
    QList<Button *> buttons_;
    bool visible_ = false, dismissing_ = false;
    WeakRef<ActionSheetDelegate> delegate_;
};

}  // namespace ui
