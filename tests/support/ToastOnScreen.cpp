#include "ToastOnScreen.h"

#include "Application.h"
#include "Button.h"
#include "Label.h"
#include "Window.h"

namespace sv::test {

ui::View *toastBox(const QString &text) {
    ui::Window *w = ui::Application::sharedApplication()->firstWindow();
    if (!w)
        return nullptr;
    // A toast is a box on the window itself holding its text's label.
    for (ui::View *box : w->subviews())
        if (qobject_cast<ui::Button *>(box))
            for (ui::View *part : box->subviews())
                if (auto *label = qobject_cast<ui::Label *>(part); label && label->text() == text)
                    return box;
    return nullptr;
}

}  // namespace sv::test
