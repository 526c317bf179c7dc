#pragma once
// ui::BarButtonItem: an item of a toolbar. A button with a title or an image (plain, bordered or
// done style), one of the system items (the titled ones read "完成", "取消", "编辑", "存储"; the
// others are drawn), or a space: a fixed space of a given width, or a flexible space that takes
// an equal share of what the toolbar has left. Taps go through the usual target-action.

#include "Button.h"

namespace ui {

class BarButtonItem : public Button {
    Q_OBJECT
public:
    enum Style { StylePlain, StyleBordered, StyleDone };
    enum SystemItem {
        SystemItemDone, SystemItemCancel, SystemItemEdit, SystemItemSave, SystemItemAdd, SystemItemFlexibleSpace,
        SystemItemFixedSpace, SystemItemCompose, SystemItemReply, SystemItemAction, SystemItemOrganize,
        SystemItemBookmarks, SystemItemSearch, SystemItemRefresh, SystemItemStop, SystemItemCamera, SystemItemTrash,
        SystemItemPlay, SystemItemPause, SystemItemRewind, SystemItemFastForward
    };
    static constexpr int kNotSystem = -1;

    explicit BarButtonItem(const QString &title, Style style = StylePlain);
    explicit BarButtonItem(const Image &image, Style style = StylePlain);
    explicit BarButtonItem(SystemItem item);
    static BarButtonItem *flexibleSpace() { return new BarButtonItem(SystemItemFlexibleSpace); }
    static BarButtonItem *fixedSpace(double width);

    Style itemStyle() const { return style_; }
    int systemItem() const { return system_; }   // kNotSystem for title and image items
    bool isSpace() const { return system_ == SystemItemFlexibleSpace || system_ == SystemItemFixedSpace; }
    bool isFlexibleSpace() const { return system_ == SystemItemFlexibleSpace; }
    // The width the toolbar gives the item; 0 lets it size itself.
    double itemWidth() const { return itemWidth_; }
    void setItemWidth(double w) { itemWidth_ = w; }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void drawRect(QPainter *painter, const QRectF &rect) override;
    void didMoveToSuperview() override;

private:
    void setUp(Style style);
    QColor tint() const;
    Style style_ = StylePlain;
    int system_ = kNotSystem;
    double itemWidth_ = 0;
};

}  // namespace ui
