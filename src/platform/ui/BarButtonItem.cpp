/*
 * Builds, sizes and paints the items of a toolbar on top of the plain button. Each constructor
 * sets the title or image first and then calls setUp(), which picks font, colours and a first
 * frame from them. Whether systemTitle() gives a text divides the system items: titled ones are
 * drawn by the button, the others by drawGlyph() or, for spaces, not at all. Colours come from the
 * toolbar that holds the item, so they are worked out again when it changes its superview.
 */
#include "BarButtonItem.h"

#include "Label.h"
#include "Toolbar.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {
namespace {

// An empty result also means "not titled" to sizeThatFits(), which then uses the fixed width for
// drawn items.
QString systemTitle(int item) {
    switch (item) {
    case BarButtonItem::SystemItemDone: return QString::fromUtf8("完成");
    case BarButtonItem::SystemItemCancel: return QString::fromUtf8("取消");
    case BarButtonItem::SystemItemEdit: return QString::fromUtf8("编辑");
    case BarButtonItem::SystemItemSave: return QString::fromUtf8("存储");
    default: return {};
    }
}

// The drawn system items, in a 20-point box centred at the origin.
void drawGlyph(QPainter *p, int item, const QColor &c) {
    // Sets pen and brush without restoring them; drawRect() saves the painter around the call. Y
    // grows downwards, so -8 is near the top.
    p->setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    switch (item) {
    case BarButtonItem::SystemItemAdd:
        p->drawLine(QPointF(-8, 0), QPointF(8, 0));
        p->drawLine(QPointF(0, -8), QPointF(0, 8));
        break;
    case BarButtonItem::SystemItemTrash:
        p->drawLine(QPointF(-9, -6), QPointF(9, -6));
        p->drawRect(QRectF(-3, -9, 6, 3));
        p->drawPolygon(QPolygonF({QPointF(-7, -6), QPointF(-6, 9), QPointF(6, 9), QPointF(7, -6)}));
        p->drawLine(QPointF(0, -3), QPointF(0, 6));
        break;
    case BarButtonItem::SystemItemAction:
        // The box is left open from -4 to 4 at the top, where the arrow's shaft passes through.
        p->drawPolyline(QPolygonF({QPointF(-4, -3), QPointF(-8, -3), QPointF(-8, 9), QPointF(8, 9), QPointF(8, -3), QPointF(4, -3)}));
        p->drawLine(QPointF(0, -10), QPointF(0, 3));
        p->drawPolyline(QPolygonF({QPointF(-4, -6), QPointF(0, -10), QPointF(4, -6)}));
        break;
    case BarButtonItem::SystemItemCompose:
        p->drawPolyline(QPolygonF({QPointF(2, -8), QPointF(-8, -8), QPointF(-8, 8), QPointF(8, 8), QPointF(8, -2)}));
        p->drawLine(QPointF(-2, 2), QPointF(9, -9));
        break;
    case BarButtonItem::SystemItemReply: {
        QPainterPath a;
        a.moveTo(-2, -8);
        a.lineTo(-9, -1);
        a.lineTo(-2, 6);
        a.moveTo(-9, -1);
        a.cubicTo(0, -1, 8, -1, 9, 8);
        p->drawPath(a);
        break;
    }
    case BarButtonItem::SystemItemOrganize:
    case BarButtonItem::SystemItemBookmarks:
        p->drawRect(QRectF(-8, -7, 16, 15));
        p->drawLine(QPointF(-8, -2), QPointF(8, -2));
        break;
    case BarButtonItem::SystemItemSearch:
        p->drawEllipse(QPointF(-2, -2), 6, 6);
        p->drawLine(QPointF(2.5, 2.5), QPointF(8, 8));
        break;
    case BarButtonItem::SystemItemRefresh:
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // starts at the top and turns 300 degrees, leaving a 60 degree gap to the right of the
        // arrowhead.
        p->drawArc(QRectF(-8, -8, 16, 16), 90 * 16, 300 * 16);
        p->drawPolyline(QPolygonF({QPointF(-3, -12), QPointF(1, -8), QPointF(-3, -4)}));
        break;
    case BarButtonItem::SystemItemStop:
        p->drawLine(QPointF(-7, -7), QPointF(7, 7));
        p->drawLine(QPointF(-7, 7), QPointF(7, -7));
        break;
    case BarButtonItem::SystemItemCamera:
        p->drawRoundedRect(QRectF(-10, -6, 20, 14), 2, 2);
        p->drawEllipse(QPointF(0, 1), 4, 4);
        p->drawLine(QPointF(-4, -8), QPointF(4, -8));
        break;
    case BarButtonItem::SystemItemPlay:
        p->setBrush(c);
        p->drawPolygon(QPolygonF({QPointF(-6, -8), QPointF(8, 0), QPointF(-6, 8)}));
        break;
    case BarButtonItem::SystemItemPause:
        p->fillRect(QRectF(-7, -8, 4, 16), c);
        p->fillRect(QRectF(3, -8, 4, 16), c);
        break;
    case BarButtonItem::SystemItemRewind:
    case BarButtonItem::SystemItemFastForward: {
        // Mirrors the same two triangles: forward they point right with tips at x = 0 and 9, for
        // rewind s = -1 puts the tips at 0 and -9.
        const double s = item == BarButtonItem::SystemItemRewind ? -1 : 1;
        p->setBrush(c);
        for (double x0 : {-9.0, 0.0})
            p->drawPolygon(QPolygonF({QPointF(s * x0, -7), QPointF(s * (x0 + 9), 0), QPointF(s * x0, 7)}));
        break;
    }
    default:
        break;
    }
}

}  // namespace

BarButtonItem::BarButtonItem(const QString &title, Style style) : Button(QRectF()) {
    setTitle(title);
    setUp(style);
}

BarButtonItem::BarButtonItem(const Image &image, Style style) : Button(QRectF()) {
    setImage(image);
    setUp(style);
}

BarButtonItem::BarButtonItem(SystemItem item) : Button(QRectF()), system_(item) {
    // A drawn item or a space gets no title, which later keeps the font and the border away from
    // it.
    const QString title = systemTitle(item);
    if (!title.isEmpty())
        setTitle(title);
    setUp(item == SystemItemDone ? StyleDone : StyleBordered);
    // A space only takes up room, so it must not catch touches.
    if (isSpace())
        setUserInteractionEnabled(false);
}

BarButtonItem *BarButtonItem::fixedSpace(double width) {
    auto *item = new BarButtonItem(SystemItemFixedSpace);
    item->setItemWidth(width);
    return item;
}

// Needs the title or image to be in place already, since the font choice and the measured size
// depend on it.
void BarButtonItem::setUp(Style style) {
    style_ = style;
    setBackgroundColor(Qt::transparent);
    setShowsTouchWhenHighlighted(style == StylePlain);
    if (!titleForState(ControlStateNormal).isEmpty())
        setFont(style == StyleDone ? Font::boldSystemFontOfSize(16) : Font::systemFontOfSize(16));
    // Called by hand to give the item colours before it is in any toolbar; tint() then falls back
    // to its blue.
    didMoveToSuperview();
    setFrame(QRectF(QPointF(), sizeThatFits(QSizeF())));
}

QColor BarButtonItem::tint() const {
    // The bar's own tint wins, then white on a bar that is not of the default style. Outside a
    // toolbar the cast gives null and the blue below is used.
    if (auto *bar = qobject_cast<Toolbar *>(superview())) {
        if (bar->tintColor().isValid())
            return bar->tintColor();
        if (bar->barStyle() != Toolbar::BarStyleDefault)
            return Qt::white;
    }
    return QColor(0, 122, 255);
}

void BarButtonItem::didMoveToSuperview() {
    const QColor c = tint();
    // The button keeps these title colours, so they have to be set again after each move.
    // Highlighted and disabled titles use the same colour at 0.4 alpha, matching the glyphs in
    // drawRect().
    setTitleColor(c);
    QColor dim = c;
    dim.setAlphaF(0.4f);
    setTitleColor(dim, ControlStateHighlighted);
    setTitleColor(dim, ControlStateDisabled);
    update();
}

// The order of the tests matters: a space reports its set width even when that is 0, any other
// item with a set width uses it, and only then do glyph and content sizes count. The height is 30
// throughout.
QSizeF BarButtonItem::sizeThatFits(const QSizeF &size) const {
    if (isSpace())
        return QSizeF(itemWidth_, 30);
    if (itemWidth_ > 0)
        return QSizeF(itemWidth_, 30);
    if (system_ != kNotSystem && systemTitle(system_).isEmpty())
        return QSizeF(40, 30);
    const QSizeF fit = Button::sizeThatFits(size);
    // The padding leaves room for the border: content 40 wide gives 52 when plain and 60
    // otherwise. Content 10 wide in a plain item gives 22, raised to the minimum of 30.
    return QSizeF(std::max(30.0, fit.width() + (style_ == StylePlain ? 12 : 20)), 30);
}

void BarButtonItem::drawRect(QPainter *painter, const QRectF &rect) {
    // The button paints its title or image first; border and glyph go on top.
    Button::drawRect(painter, rect);
    if (isSpace())
        return;
    QColor c = tint();
    if (isHighlighted() || !isEnabled())
        c.setAlphaF(0.4f);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Only titled items get a border, so image items and glyphs stay bare even in the bordered
    // style.
    if (style_ != StylePlain && titleForState(ControlStateNormal).isEmpty() == false) {
        QColor frame = c;
        // Fainter than the text, and scaled from its alpha so that it dims along with it: 0.6
        // normally, 0.4 * 0.6 = 0.24 when highlighted or disabled.
        frame.setAlphaF(frame.alphaF() * 0.6f);
        painter->setPen(QPen(frame, 1));
        painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), 5, 5);
    }
    if (system_ != kNotSystem) {
        // Glyphs are laid out around the origin, so it is moved to the middle of the item. For a
        // titled system item drawGlyph() draws nothing.
        painter->translate(rect.center());
        drawGlyph(painter, system_, c);
    }
    painter->restore();
}

}  // namespace ui
