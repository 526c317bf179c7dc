#pragma once
// ui::ModalButtonView: what alerts and action sheets share. A list of button titles with a
// cancel index, the buttons made when shown, the list of those on screen, and the order of a
// dismissal: clicked, will dismiss, the closing animation, did dismiss, then the view deletes
// itself. A delegate call may delete the view; nothing runs on it afterwards.

#include "View.h"

namespace ui {

class Button;
class Font;
class Label;

class ModalButtonView : public View {
    Q_OBJECT
public:
    ~ModalButtonView() override;

    QString buttonTitleAtIndex(int index) const { return titles_.value(index); }
    int numberOfButtons() const { return int(titles_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    Button *buttonAtIndex(int index) const { return buttons_.value(index, nullptr); }   // after showing
    bool isVisible() const { return visible_; }
    void dismissWithClickedButtonIndex(int index, bool animated);

protected:
    ModalButtonView();
    // Those on screen now, oldest first.
    static const QList<ModalButtonView *> &shown();
    // The window of `preferred`, else the key window.
    static Window *hostWindow(View *preferred);
    // Covers the window with a dimmed layer and goes on screen.
    void presentIn(Window *window, const QColor &dim);
    // A centred label of several lines, `width` wide; its height follows the text, up to `maxHeight`.
    static Label *wrappedLabel(const QString &text, const Font &font, double width, double maxHeight);

    // The delegate calls of a dismissal.
    virtual void tellClicked(int index) = 0;
    virtual void tellWillDismiss(int index) = 0;
    virtual void tellDidDismiss(int index) = 0;
    // Starts the closing animation that ends in `finish`, or returns false to close at once.
    virtual bool animateClosing(const std::function<void(bool)> &finish) = 0;

    QStringList titles_;
    int cancelIndex_ = -1;
    QList<Button *> buttons_;
    bool visible_ = false;

private:
    bool dismissing_ = false;
};

}  // namespace ui
