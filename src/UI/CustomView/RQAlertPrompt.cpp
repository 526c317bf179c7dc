/*
 * Passes the base class an empty message and wraps the single other title in a list, then picks
 * the input style.
 */
#include "RQAlertPrompt.h"

RQAlertPrompt::RQAlertPrompt(const QString &title, ui::AlertViewDelegate *delegate, const QString &cancelButtonTitle,
                             const QString &otherButtonTitle)
    : ui::AlertView(title, QString(""), delegate, cancelButtonTitle, QStringList{otherButtonTitle}) {
    setAlertViewStyle(PlainTextInput);
}
