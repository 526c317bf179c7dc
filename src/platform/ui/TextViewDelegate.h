#pragma once
// What a text view asks and tells its delegate. Every call is optional.

#include <QString>

namespace ui {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView *) { return true; }
    virtual void textViewDidBeginEditing(TextView *) {}
    virtual bool textViewShouldEndEditing(TextView *) { return true; }
    virtual void textViewDidEndEditing(TextView *) {}
    // `location`/`length` in UTF-16 units; "\n" arrives here for the return key.
    virtual bool shouldChangeTextInRange(TextView *, int /*location*/, int /*length*/, const QString &) { return true; }
    virtual void textViewDidChange(TextView *) {}
};

}  // namespace ui
