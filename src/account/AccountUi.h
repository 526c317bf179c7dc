#pragma once
// What the account screens share: the toast they show (through the toast queue, or a tap that
// tests install), the texts of their localized keys, and the fake bar with a title and an
// optional right button.

#include <QRectF>
#include <QString>

#include <functional>

namespace ui {
class Button;
class TextField;
class TextFieldDelegate;
class View;
class ViewController;
}

class AccountUi {
public:
    AccountUi() = delete;

    // Shows `text` as a toast (for `seconds` when given, else the queue's usual time); an empty
    // text shows nothing.
    static void toast(const QString &text, double seconds = 0);
    // Tests: receives every toast instead of the queue (reset with an empty function).
    static std::function<void(const QString &text)> toastTap;

    // The text of a localized key; a key without an entry answers the key itself.
    static QString localized(const QString &key);

    // The thin grey-blue border the forms draw around their fields.
    static void frameBorder(ui::View *view);
    // A text button for the drawn bar.
    static ui::Button *barButton(const QString &title);
    // A text field on a white bordered frame, both added to `parent`; the text is cut at
    // `maxLength` characters.
    static ui::TextField *framedField(ui::View *parent, const QRectF &frame, const QRectF &fieldFrame,
                                      const QString &placeholder, ui::TextFieldDelegate *delegate, int maxLength);

    // Titles the screen's drawn bar and, when given, puts `right` on it as its right button (on
    // the screen's own view when the screen has no drawn bar). With `onBack`, the bar's back
    // button does that instead of popping.
    static void installBar(ui::ViewController *screen, const QString &title, ui::Button *right = nullptr,
                           std::function<void()> onBack = {});
};
