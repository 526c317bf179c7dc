/*
 * Builds a table row out of subviews created on first use and keeps them in step with selection,
 * edit mode and size. The label and image getters and the view setters only add views and ask for
 * layout; layoutSubviews then places everything in one pass from the current state. Selected and
 * highlighted are separate flags that showSelection merges into one look for the labels, image and
 * background. drawRect paints what has no view of its own: the selection gradient, the accessory
 * marks and the separator. Views handed to the cell belong to it and are deleted when replaced.
 */
#include "TableViewCell.h"

#include "Button.h"
#include "ImageView.h"
#include "Label.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace ui {
namespace {

// How far the content moves right in edit mode to make room for the minus circle.
constexpr double kEditingInset = 32;

// The red minus circle of edit mode, drawn once at scale 2.
const Image &minusCircle() {
    // Built on the first call and then shared by the cells. 58 pixels at scale 2 make 29 points,
    // the size of the button that shows it, so the circle's centre is 14.5.
    static const Image image = [] {
        QImage img(58, 58, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(229, 34, 34));
        p.drawEllipse(QPointF(14.5, 14.5), 10, 10);
        p.fillRect(QRectF(9, 13, 11, 3), Qt::white);
        p.end();
        return Image(img, 2.0);
    }();
    return image;
}

}  // namespace

TableViewCell::TableViewCell(CellStyle style, const QString &reuseIdentifier)
    : View(QRectF(0, 0, 320, 44)), reuseId_(reuseIdentifier), style_(style) {
    setBackgroundColor(Qt::white);
    // Labels and the image go inside this view, so moving or narrowing its one frame shifts them
    // all together.
    content_ = new View(bounds());
    content_->setBackgroundColor(Qt::transparent);
    addSubview(content_);
}

// Asking for the label creates it, so a cell that never asks has none and the other methods must
// check for null.
Label *TableViewCell::textLabel() {
    if (!text_) {
        text_ = new Label;
        text_->setFont(Font::boldSystemFontOfSize(17));
        text_->setHighlightedTextColor(Qt::white);
        content_->addSubview(text_);
        setNeedsLayout();
    }
    return text_;
}

Label *TableViewCell::detailTextLabel() {
    if (!detail_) {
        detail_ = new Label;
        detail_->setHighlightedTextColor(Qt::white);
        // The look is chosen once, at creation; later calls return the label with whatever the
        // caller has changed.
        if (style_ == StyleSubtitle) {
            detail_->setFont(Font::systemFontOfSize(14));
            detail_->setTextColor(QColor(128, 128, 128));
        } else {
            detail_->setFont(Font::systemFontOfSize(17));
            detail_->setTextColor(QColor(56, 84, 135));
            if (style_ == StyleValue1)
                detail_->setTextAlignment(TextAlignment::Right);
        }
        content_->addSubview(detail_);
        setNeedsLayout();
    }
    return detail_;
}

ImageView *TableViewCell::imageView() {
    if (!image_) {
        image_ = new ImageView;
        image_->setContentMode(ContentMode::Center);
        // Index 0 keeps the image behind the labels, whichever was created first.
        content_->insertSubview(image_, 0);
        setNeedsLayout();
    }
    return image_;
}

void TableViewCell::setAccessoryView(View *v) {
    // Without this check, setting the same view again would delete the view being set.
    if (accessoryView_ == v)
        return;
    if (accessoryView_)
        accessoryView_->removeFromSuperviewAndDelete();
    accessoryView_ = v;
    if (v)
        addSubview(v);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(View *v) {
    if (background_)
        background_->removeFromSuperviewAndDelete();
    background_ = v;
    // Goes in at the very back, which pushes a selected background already there up to index 1.
    if (v)
        insertSubview(v, 0);
    setNeedsLayout();
}

View *TableViewCell::selectedBackgroundView() { return selectedBackground_; }

void TableViewCell::setSelectedBackgroundView(View *v) {
    if (selectedBackground_)
        selectedBackground_->removeFromSuperviewAndDelete();
    selectedBackground_ = v;
    if (v) {
        // Sits just above the plain background if there is one, and in both cases below the
        // content.
        insertSubview(v, background_ ? 1 : 0);
        v->setHidden(!(selected_ || highlighted_));
    }
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool animated) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    (void)animated;
    showSelection();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    showSelection();
}

void TableViewCell::showSelection() {
    // With SelectionStyleNone the flags still change, but nothing is shown.
    const bool on = (selected_ || highlighted_) && selectionStyle_ != SelectionStyleNone;
    if (text_)
        text_->setHighlighted(on);
    if (detail_)
        detail_->setHighlighted(on);
    if (image_)
        image_->setHighlighted(on);
    if (selectedBackground_)
        selectedBackground_->setHidden(!on);
    // The gradient and mark colours come from drawRect, so a repaint is needed besides the subview
    // changes.
    update();
}

// Clears both flags directly so the look is refreshed once. Alpha and hidden are reset because a
// cell may have been faded or hidden before. Texts, image, accessory and edit mode stay, so
// whoever fills the cell again must set them.
void TableViewCell::prepareForReuse() {
    hideDeleteButton();
    selected_ = highlighted_ = false;
    showSelection();
    setAlpha(1);
    setHidden(false);
}

void TableViewCell::setEditing(bool editing, bool animated) {
    if (editing_ == editing && (editingControl_ != nullptr) == editing)
        return;
    editing_ = editing;
    if (!editing)
        hideDeleteButton();
    if (editing && !editingControl_) {
        editingControl_ = new Button(QRectF(0, 0, 29, 29));
        editingControl_->setImage(minusCircle());
        editingControl_->setAdjustsImageWhenHighlighted(false);
        // Starts outside the left edge, centred at -16, so that an animated layout slides it in to
        // its place at 17.
        editingControl_->setCenter(QPointF(-kEditingInset / 2, height() / 2));
        editingControl_->addTarget(this, [this](Control *) {
            // The callback is looked up at the tap, so it may be set after the button is made.
            if (editingControlTapped_)
                editingControlTapped_();
        }, ControlEventTouchUpInside);
        addSubview(editingControl_);
    } else if (!editing && editingControl_) {
        editingControl_->removeFromSuperviewAndDelete();
        editingControl_ = nullptr;
    }
    if (animated && !View::animationsInstant()) {
        // Layout runs directly inside the block, since frames changed by a later layout pass would
        // fall outside the animation.
        View::animate(0.3, [this] { layoutSubviews(); });
    } else {
        layoutSubviews();
    }
    // The accessory mark is drawn only outside edit mode, so the cell must repaint.
    update();
}

void TableViewCell::showDeleteButton(const QString &title, std::function<void()> onTap) {
    // Must come before the rotation below, because it also turns the minus circle back. It removes
    // an earlier button too, so there is at most one.
    hideDeleteButton();
    if (editingControl_)
        editingControl_->setTransform(ui::rotation(-M_PI_2));
    // Ends 10 short of the right edge: in a 320 by 44 cell it covers 247 to 310 across and 7 to 37
    // down. layoutSubviews repeats these numbers to keep it there when the size changes.
    deleteButton_ = new Button(QRectF(width() - 73, (height() - 30) / 2, 63, 30));
    deleteButton_->setTitle(title);
    deleteButton_->setBackgroundColor(QColor(204, 22, 22));
    deleteButton_->layer()->setCornerRadius(5);
    deleteButton_->addTarget(this, [onTap](Control *) { if (onTap) onTap(); }, ControlEventTouchUpInside);
    addSubview(deleteButton_);
}

void TableViewCell::hideDeleteButton() {
    if (editingControl_)
        editingControl_->setTransform(QTransform());
    if (deleteButton_) {
        deleteButton_->removeFromSuperviewAndDelete();
        deleteButton_ = nullptr;
    }
}

void TableViewCell::layoutSubviews() {
    const QRectF b = bounds();
    if (background_)
        background_->setFrame(b);
    if (selectedBackground_)
        selectedBackground_->setFrame(b);
    double accessoryWidth = 0;
    const double lead = editingControl_ ? kEditingInset : 0;
    if (editingControl_)
        editingControl_->setCenter(QPointF(kEditingInset / 2 + 1, b.height() / 2));
    if (accessoryView_)
        accessoryView_->setHidden(editing_);
    if (editing_) {
        // No accessory while editing.
    } else if (accessoryView_) {
        const QSizeF s = accessoryView_->bounds().size();
        accessoryView_->setFrame(QRectF(b.width() - s.width() - 10, (b.height() - s.height()) / 2, s.width(), s.height()));
        // The view's width plus a margin of 10 on each side.
        accessoryWidth = s.width() + 20;
    } else if (accessory_ != AccessoryNone) {
        // Room for the mark that drawRect centres 20 from the right edge.
        accessoryWidth = 30;
    }
    // A 320 wide cell gives the content 290 with a drawn mark, or 288 starting at 32 in edit mode.
    content_->setFrame(QRectF(lead, 0, b.width() - accessoryWidth - lead, b.height()));
    if (deleteButton_)
        deleteButton_->setFrame(QRectF(b.width() - 73, (b.height() - 30) / 2, 63, 30));
    const QRectF c = content_->bounds();
    double x = 10 + indent_ * 10;
    if (image_ && !image_->image().isNull()) {
        const QSizeF is = image_->image().size();
        const double iw = std::min(is.width(), c.height());
        // The width always comes out as the row height. In a 44 high row without indent the frame
        // is 0 to 44, and the text start moves from 10 to 54.
        image_->setFrame(QRectF(x - 10 + (is.width() < c.height() ? 0 : 0), 0, std::max(iw, c.height()), c.height()));
        x += image_->width();
    } else if (image_) {
        // An image view without an image takes no room, so the text starts where it would without
        // one.
        image_->setFrame(QRectF());
    }
    const double avail = c.width() - x - 10;
    const bool hasDetail = detail_ && !detail_->text().isEmpty();
    switch (style_) {
    case StyleSubtitle:
        if (text_) {
            // The two lines are centred as one block; with no detail text its height counts as 0
            // and the title is centred alone.
            const double h1 = text_->font().lineHeight(), h2 = hasDetail ? detail_->font().lineHeight() : 0;
            const double top = (c.height() - h1 - h2) / 2;
            text_->setFrame(QRectF(x, top, avail, h1));
            if (detail_)
                detail_->setFrame(QRectF(x, top + h1, avail, h2));
        }
        break;
    case StyleValue1: {
        // The detail takes its natural width up to half the space. With 300 available and a detail
        // of 80, the title spans 10 to 225 and the detail 230 to 310.
        const double dw = hasDetail ? std::min(avail / 2, detail_->sizeThatFits(QSizeF()).width()) : 0;
        if (text_)
            text_->setFrame(QRectF(x, 0, avail - dw - (dw > 0 ? 5 : 0), c.height()));
        if (detail_)
            detail_->setFrame(QRectF(c.width() - 10 - dw, 0, dw, c.height()));
        break;
    }
    case StyleValue2:
        if (text_) {
            // Set at each layout because textLabel() does not look at the style; it replaces any
            // alignment the caller chose. The title column is 67 wide, followed by a gap of 6.
            text_->setTextAlignment(TextAlignment::Right);
            text_->setFrame(QRectF(x, 0, 67, c.height()));
        }
        if (detail_)
            detail_->setFrame(QRectF(x + 73, 0, avail - 73, c.height()));
        break;
    default:
        if (text_)
            text_->setFrame(QRectF(x, 0, avail, c.height()));
        break;
    }
}

void TableViewCell::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) {
    View::paint(painter, option, widget);
}

void TableViewCell::drawRect(QPainter *p, const QRectF &rect) {
    // A custom selected background takes the place of the gradient, so the two are never shown
    // together.
    const bool on = (selected_ || highlighted_) && selectionStyle_ != SelectionStyleNone && !selectedBackground_;
    if (on) {
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        if (selectionStyle_ == SelectionStyleGray) {
            g.setColorAt(0, QColor(180, 180, 180));
            g.setColorAt(1, QColor(150, 150, 150));
        } else {
            g.setColorAt(0, QColor(5, 140, 245));
            g.setColorAt(1, QColor(1, 93, 230));
        }
        p->fillRect(rect, g);
    }
    // The accessory marks are drawn, not images.
    const double cx = rect.right() - 20, cy = rect.center().y();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor mark = on ? Qt::white : QColor(128, 128, 128);
    // Edit mode drops the mark, matching layoutSubviews, which then reserves no width for it.
    switch (editing_ ? AccessoryNone : accessory_) {
    case AccessoryDisclosureIndicator:
        p->setPen(QPen(mark, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPolyline(QPolygonF({QPointF(cx - 3, cy - 6), QPointF(cx + 3, cy), QPointF(cx - 3, cy + 6)}));
        break;
    case AccessoryCheckmark:
        p->setPen(QPen(on ? Qt::white : QColor(50, 79, 133), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPolyline(QPolygonF({QPointF(cx - 7, cy), QPointF(cx - 2, cy + 5), QPointF(cx + 7, cy - 7)}));
        break;
    case AccessoryDetailDisclosureButton:
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(36, 112, 216));
        p->drawEllipse(QPointF(cx, cy), 11, 11);
        p->setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPolyline(QPolygonF({QPointF(cx - 2, cy - 5), QPointF(cx + 3, cy), QPointF(cx - 2, cy + 5)}));
        break;
    default:
        break;
    }
    p->restore();
    // Drawn after the gradient so that it stays visible on a selected row; a fully transparent
    // colour turns it off.
    if (separatorColor_.alpha() > 0)
        p->fillRect(QRectF(rect.left(), rect.bottom() - 0.5, rect.width(), 0.5), separatorColor_);
}

}  // namespace ui
