#pragma once
// A text input that grows with its text from a least to a most number of lines (then scrolls),
// with a placeholder shown while it is empty. Before it changes height it tells its delegate the
// new height, so the owner can move what holds it.

#include "TextViewDelegate.h"
#include "View.h"
#include "WeakRef.h"

namespace ui {
class Font;
class Label;
class TextView;
}
class GrowingTextView;

class GrowingTextViewDelegate {
public:
    virtual ~GrowingTextViewDelegate() = default;
    virtual bool growingTextViewShouldBeginEditing(GrowingTextView *) { return true; }
    virtual void growingTextViewDidBeginEditing(GrowingTextView *) {}
    virtual void growingTextViewWillChangeHeight(GrowingTextView *, double /*height*/) {}
    virtual void growingTextViewDidChange(GrowingTextView *) {}
};

class GrowingTextView : public ui::View, public ui::TextViewDelegate {
    Q_OBJECT
public:
    explicit GrowingTextView(const QRectF &frame = QRectF());
    ~GrowingTextView() override;

    // The chat input bars' text input: 1 to 4 lines of 14 pt on white with rounded corners,
    // stretching with its bar's width, telling `delegate`.
    static GrowingTextView *makeChatEntry(const QRectF &frame, GrowingTextViewDelegate *delegate);

    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &text);
    void setFont(const ui::Font &font);
    int minNumberOfLines() const { return minLines_; }
    void setMinNumberOfLines(int n);
    int maxNumberOfLines() const { return maxLines_; }
    void setMaxNumberOfLines(int n);
    GrowingTextViewDelegate *delegate() const { return delegate_.get(); }
    void setDelegate(GrowingTextViewDelegate *d) { delegate_ = d; }
    ui::TextView *internalTextView() const { return textView_; }

    // The height for the current text, between the least and the most number of lines.
    double heightForText() const;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    bool textViewShouldBeginEditing(ui::TextView *) override;
    void textViewDidBeginEditing(ui::TextView *) override;
    void textViewDidChange(ui::TextView *) override;

private:
    void refreshHeight();
    double heightForLines(int lines) const;

    ui::TextView *textView_ = nullptr;
    ui::Label *placeholder_ = nullptr;
    int minLines_ = 1, maxLines_ = 4;
    ui::WeakRef<GrowingTextViewDelegate> delegate_;
};
