/*
 * Keeps a static list of the views on screen: presentIn() adds a view, and the end of a dismissal
 * or the destructor takes it out. A dismissal is a chain of virtual calls whose last part is
 * packed into a callback, run either by the closing animation or directly.
 */
#include "ModalButtonView.h"

#include "Application.h"
#include "Label.h"
#include "QuestionView.h"
#include "Window.h"

namespace ui {
namespace {
QList<ModalButtonView *> &onScreen() {
    static QList<ModalButtonView *> l;
    return l;
}
}  // namespace

ModalButtonView::ModalButtonView() : View(QRectF()) {}

// Covers a view deleted without a finished dismissal; removeOne() does nothing if the view has
// already left the list.
ModalButtonView::~ModalButtonView() { onScreen().removeOne(this); }

const QList<ModalButtonView *> &ModalButtonView::shown() { return onScreen(); }

Window *ModalButtonView::hostWindow(View *preferred) {
    Window *w = preferred ? preferred->window() : nullptr;
    return w ? w : Application::sharedApplication()->keyWindow();
}

void ModalButtonView::presentIn(Window *window, const QColor &dim) {
    setFrame(window->bounds());
    setBackgroundColor(dim);
    window->addSubview(this);
    visible_ = true;
    onScreen().append(this);
    questionShown(this);
}

Label *ModalButtonView::wrappedLabel(const QString &text, const Font &font, double width, double maxHeight) {
    auto *l = new Label;
    l->setFont(font);
    l->setTextAlignment(TextAlignment::Center);
    l->setNumberOfLines(0);
    l->setLineBreakMode(LineBreakMode::WordWrap);
    l->setText(text);
    l->setFrame(QRectF(0, 0, width, font.sizeOfText(text, QSizeF(width, maxHeight), 0).height()));
    return l;
}

void ModalButtonView::dismissWithClickedButtonIndex(int index, bool animated) {
    // The flag is never cleared, so a second click during the closing animation is ignored and
    // each view is dismissed at most once.
    if (dismissing_)
        return;
    dismissing_ = true;
    // Becomes null if a tell call deletes the view, so it is tested before members are touched
    // again.
    QPointer<ModalButtonView> self(this);
    tellClicked(index);
    if (!self)
        return;
    tellWillDismiss(index);
    if (!self)
        return;
    endEditing(true);
    auto finish = [self, index](bool) {
        if (!self)
            return;
        self->visible_ = false;
        onScreen().removeOne(self.data());
        self->removeFromSuperview();
        self->tellDidDismiss(index);
        if (self)
            self->deleteLater();
    };
    if (!animated || !animateClosing(finish))
        finish(true);
}

}  // namespace ui
