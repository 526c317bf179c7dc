/*
 * Lays a placeholder label over a text view and fits its own height to the text. Both setText()
 * and typing update the placeholder and then call refreshHeight(), which counts the lines, tells
 * the delegate and resizes. Changing the font or the line limits does not resize by itself; the
 * new values count at the next text change.
 */
#include "GrowingTextView.h"

#include "Font.h"
#include "Label.h"
#include "Layer.h"
#include "PostRowText.h"
#include "TextView.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kInset = 8;   // the text's margins inside the input, top and bottom together
}

GrowingTextView::GrowingTextView(const QRectF &frame) : ui::View(frame) {
    textView_ = new ui::TextView(QRectF(QPointF(), frame.size()));
    textView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    textView_->setDelegate(this);
    addSubview(textView_);
    placeholder_ = new ui::Label(QRectF(8, 0, frame.width() - 16, frame.height()));
    placeholder_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    placeholder_->setTextColor(QColor(170, 170, 170));
    placeholder_->setBackgroundColor(Qt::transparent);
    // The label lies on top of the text view, so touches have to pass through it to reach the
    // input.
    placeholder_->setUserInteractionEnabled(false);
    addSubview(placeholder_);
    setFont(ui::Font::systemFontOfSize(14));
}

GrowingTextView::~GrowingTextView() = default;

QString GrowingTextView::text() const { return textView_->text(); }

void GrowingTextView::setText(const QString &text) {
    textView_->setText(text);
    placeholder_->setHidden(!text.isEmpty());
    refreshHeight();
}

QString GrowingTextView::placeholder() const { return placeholder_->text(); }

void GrowingTextView::setPlaceholder(const QString &text) {
    placeholder_->setText(text);
    placeholder_->setHidden(!textView_->text().isEmpty());
}

void GrowingTextView::setFont(const ui::Font &font) {
    textView_->setFont(font);
    placeholder_->setFont(font);
}

// The setters keep 1 <= minLines_ <= maxLines_, which std::clamp in heightForText() relies on. A
// least count of 6 with a most count of 4 raises both to 6.
void GrowingTextView::setMinNumberOfLines(int n) {
    minLines_ = std::max(1, n);
    maxLines_ = std::max(maxLines_, minLines_);
}

void GrowingTextView::setMaxNumberOfLines(int n) { maxLines_ = std::max(minLines_, n); }

double GrowingTextView::heightForLines(int lines) const {
    // With a line spacing of 16.5, two lines give 33 + 8 = 41 and three give 57.5, rounded up to
    // 58.
    return std::ceil(lines * QFontMetricsF(textView_->font().qfont()).lineSpacing() + kInset);
}

double GrowingTextView::heightForText() const {
    const double lineHeight = QFontMetricsF(textView_->font().qfont()).lineSpacing();
    const QString t = textView_->text();
    int lines = 1;
    if (!t.isEmpty()) {
        // A trailing line break opens a new, still empty line.
        const QString measured = t.endsWith(u'\n') ? t + u' ' : t;
        // The width is held to at least 1 so that a view not yet laid out can still be measured.
        // Rounding then absorbs small differences: 49.2 over a spacing of 16.5 counts as 3 lines.
        const double h = postrow::textHeight(measured, textView_->font(), std::max(1.0, width() - kInset));
        lines = std::max(1, int(std::lround(h / lineHeight)));
    }
    return heightForLines(std::clamp(lines, minLines_, maxLines_));
}

void GrowingTextView::refreshHeight() {
    const double h = heightForText();
    // Differences under half a point are ignored, so typing within a line does not bother the
    // delegate.
    if (std::abs(h - height()) < 0.5)
        return;
    // The delegate is told while height() is still the old value, so it can work out the
    // difference, such as 41 - 25 = 16.
    if (GrowingTextViewDelegate *d = delegate_.get())
        d->growingTextViewWillChangeHeight(this, h);
    setSize(QSizeF(width(), h));
}

bool GrowingTextView::becomeFirstResponder() { return textView_->becomeFirstResponder(); }

bool GrowingTextView::resignFirstResponder() { return textView_->resignFirstResponder(); }

bool GrowingTextView::textViewShouldBeginEditing(ui::TextView *) {
    GrowingTextViewDelegate *d = delegate_.get();
    return !d || d->growingTextViewShouldBeginEditing(this);
}

void GrowingTextView::textViewDidBeginEditing(ui::TextView *) {
    if (GrowingTextViewDelegate *d = delegate_.get())
        d->growingTextViewDidBeginEditing(this);
}

void GrowingTextView::textViewDidChange(ui::TextView *) {
    placeholder_->setHidden(!textView_->text().isEmpty());
    // Resizing comes first, so the delegate's change call already sees the new height.
    refreshHeight();
    if (GrowingTextViewDelegate *d = delegate_.get())
        d->growingTextViewDidChange(this);
}

GrowingTextView *GrowingTextView::makeChatEntry(const QRectF &frame, GrowingTextViewDelegate *delegate) {
    auto *text = new GrowingTextView(frame);
    text->setMinNumberOfLines(1);
    text->setMaxNumberOfLines(4);
    text->setFont(ui::Font::systemFontOfSize(14));
    text->setBackgroundColor(Qt::white);
    text->layer()->setCornerRadius(5);
    text->setClipsToBounds(true);
    // Only the width follows the bar, because refreshHeight() sets the height.
    text->setAutoresizingMask(ui::FlexibleWidth);
    text->setDelegate(delegate);
    return text;
}
