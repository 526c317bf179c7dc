/*
 * Declares the bar as a thin shell over two subviews made in its constructor. The field holds the
 * text and placeholder; the bar itself keeps the cancel flag, its look and the delegate.
 */
#pragma once
// ui::SearchBar: a 44-point bar with a rounded search field, an optional cancel button and a
// placeholder; Return is the search button.

#include "View.h"
#include "WeakRef.h"

namespace ui {

class Button;
class TextField;
class SearchBarDelegate;

class SearchBar : public View {
    Q_OBJECT
public:
    explicit SearchBar(const QRectF &frame = QRectF());
    QString text() const;
    void setText(const QString &t);
    QString placeholder() const;
    void setPlaceholder(const QString &p);
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool s, bool animated = false);
    Image backgroundImage() const { return background_; }
    void setBackgroundImage(const Image &i) { background_ = i; update(); }
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor &c) { tint_ = c; update(); }
    // layoutSubviews sets the frames of both subviews, so a frame given to them from outside lasts
    // only until the next layout.
    TextField *textField() const { return field_; }
    Button *cancelButton() const { return cancel_; }
    SearchBarDelegate *delegate() const;
    void setDelegate(SearchBarDelegate *d);
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    TextField *field_ = nullptr;
    Button *cancel_ = nullptr;
    // Decides in layoutSubviews whether width is set aside for the button.
    bool showsCancel_ = false;
    Image background_;
    QColor tint_ = QColor(201, 201, 206);
    // As ScrollView notes for its own delegate, the reference is weak when the delegate is a
    // QObject; one of another kind should be unset before it is destroyed.
    WeakRef<SearchBarDelegate> delegate_;
};

}  // namespace ui
