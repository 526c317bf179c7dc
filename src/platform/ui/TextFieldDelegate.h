#pragma once
// What a text field asks and tells its delegate. Every call is optional.

#include <QString>

namespace ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField *) { return true; }
    virtual void textFieldDidBeginEditing(TextField *) {}
    virtual bool textFieldShouldEndEditing(TextField *) { return true; }
    virtual void textFieldDidEndEditing(TextField *) {}
    // `location`/`length` in UTF-16 units of the current text; false refuses the change.
    virtual bool shouldChangeCharactersInRange(TextField *, int /*location*/, int /*length*/, const QString &) { return true; }
    virtual bool textFieldShouldClear(TextField *) { return true; }
    virtual bool textFieldShouldReturn(TextField *) { return true; }
};

}  // namespace ui
