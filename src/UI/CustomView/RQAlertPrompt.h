#pragma once
// RQAlertPrompt: an alert with one plain text field, for screens that ask for a short text. The
// owner reads the text from the alert's first text field in its delegate.

#include "AlertView.h"

class RQAlertPrompt : public ui::AlertView {
    Q_OBJECT
public:
    RQAlertPrompt(const QString &title, ui::AlertViewDelegate *delegate, const QString &cancelButtonTitle,
                  const QString &otherButtonTitle);
};
