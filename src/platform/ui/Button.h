#pragma once
// ui::Button: a control with a title, an image and a background image per state (highlighted,
// disabled and selected fall back to normal), title colours and shadow colours per state,
// content, title and image insets, a glow under the finger (showsTouchWhenHighlighted) and a
// darkened image while pressed. The title label and image view are subviews laid out as a row,
// image left of the title, centred in the content rect.

#include "Control.h"
#include "Font.h"

#include <QMap>

namespace ui {

class Label;
class ImageView;

class Button : public Control {
    Q_OBJECT
public:
    enum ButtonType { Custom = 0, RoundedRect = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };
    explicit Button(const QRectF &frame = QRectF(), ButtonType type = Custom);
    static Button *buttonWithType(ButtonType type) { return new Button(QRectF(), type); }
    ButtonType buttonType() const { return type_; }

    void setTitle(const QString &title, unsigned state = ControlStateNormal);
    QString titleForState(unsigned state) const;
    void setTitleColor(const QColor &color, unsigned state = ControlStateNormal);
    QColor titleColorForState(unsigned state) const;
    void setTitleShadowColor(const QColor &color, unsigned state = ControlStateNormal);
    void setImage(const Image &image, unsigned state = ControlStateNormal);
    Image imageForState(unsigned state) const;
    void setBackgroundImage(const Image &image, unsigned state = ControlStateNormal);
    Image backgroundImageForState(unsigned state) const;
    QString currentTitle() const { return titleForState(state()); }
    Image currentImage() const { return imageForState(state()); }
    Image currentBackgroundImage() const { return backgroundImageForState(state()); }

    Label *titleLabel();
    ImageView *imageView();
    // Shorthand for titleLabel()->setFont().
    void setFont(const Font &font);

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets &i) { contentInsets_ = i; setNeedsLayout(); }
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets &i) { titleInsets_ = i; setNeedsLayout(); }
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets &i) { imageInsets_ = i; setNeedsLayout(); }
    bool showsTouchWhenHighlighted() const { return glow_; }
    void setShowsTouchWhenHighlighted(bool g) { glow_ = g; }
    bool adjustsImageWhenHighlighted() const { return adjustImage_; }
    void setAdjustsImageWhenHighlighted(bool a) { adjustImage_ = a; }
    bool adjustsImageWhenDisabled() const { return adjustDisabled_; }
    void setAdjustsImageWhenDisabled(bool a) { adjustDisabled_ = a; }
    bool reversesTitleShadowWhenHighlighted() const { return false; }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;

protected:
    void stateChanged() override;

private:
    template <class T>
    static T lookup(const QMap<unsigned, T> &map, unsigned state);
    ButtonType type_;
    QMap<unsigned, QString> titles_;
    QMap<unsigned, QColor> colors_, shadowColors_;
    QMap<unsigned, Image> images_, backgrounds_;
    Label *title_ = nullptr;
    ImageView *image_ = nullptr;
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
    bool glow_ = false, adjustImage_ = true, adjustDisabled_ = true;
};

}  // namespace ui
