#pragma once
// ui::ActionSheet: buttons sliding up from the bottom of the key window. Indices: the
// destructive button 0 (when given), then the others in order, the cancel button last. A tap
// tells the delegate (weak) clickedButtonAtIndex, willDismiss and didDismiss; the sheet then
// removes and deletes itself. A tap on the dimmed area above counts as cancel.

#include "ModalButtonView.h"
#include "WeakRef.h"

namespace ui {

class ActionSheetDelegate;
class Button;

class ActionSheet : public ModalButtonView {
    Q_OBJECT
public:
    ActionSheet(const QString &title, ActionSheetDelegate *delegate, const QString &cancelButtonTitle,
                const QString &destructiveButtonTitle, const QStringList &otherButtonTitles = {});

    QString title() const { return title_; }
    ActionSheetDelegate *delegate() const;
    void setDelegate(ActionSheetDelegate *d);
    int addButtonWithTitle(const QString &title);
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    int firstOtherButtonIndex() const;

    void showInView(View *view);
    void touchesEnded(const Touch &touch) override;

    static QList<ActionSheet *> visibleSheets();

protected:
    void tellClicked(int index) override;
    void tellWillDismiss(int index) override;
    void tellDidDismiss(int index) override;
    bool animateClosing(const std::function<void(bool)> &finish) override;

private:
    QString title_;
    QString cancelTitle_;
    int destructiveIndex_ = -1;
    View *panel_ = nullptr;
    WeakRef<ActionSheetDelegate> delegate_;
};

}  // namespace ui
