#pragma once
// Views that ask the person something (alerts, action sheets, a confirmation panel) say so when
// they go on screen, so what floats above the screens (toasts) can keep clear of them: a toast
// that covered the question would hide what the person must answer.

#include "NotificationCenter.h"

#include <QString>

namespace ui {

class View;

// Posted with the view that asks as its object (a ui::View, however it was shown).
inline const QString kQuestionViewShown = QStringLiteral("QuestionViewShown");

// `question` is on screen now: its subviews hold what must stay readable.
inline void questionShown(View *question) {
    fnd::NotificationCenter::defaultCenter().post(kQuestionViewShown, question);
}

}  // namespace ui
