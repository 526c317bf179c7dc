#pragma once
// ui::TableViewCell: a row of a table, reused by identifier. It carries a content view (where
// screens put their subviews), a text label, a detail label and an image view laid out by style
// (default, value 1, value 2, subtitle), an accessory (check mark, disclosure, detail button or a
// view), a background and a selected background, and the delete button of swipe editing.

#include "View.h"

namespace ui {

class Label;
class ImageView;
class Button;

class TableViewCell : public View {
    Q_OBJECT
public:
    enum CellStyle { StyleDefault, StyleValue1, StyleValue2, StyleSubtitle };
    enum AccessoryType { AccessoryNone, AccessoryDisclosureIndicator, AccessoryDetailDisclosureButton, AccessoryCheckmark };
    enum SelectionStyle { SelectionStyleNone, SelectionStyleBlue, SelectionStyleGray };

    explicit TableViewCell(CellStyle style = StyleDefault, const QString &reuseIdentifier = {});

    QString reuseIdentifier() const { return reuseId_; }
    CellStyle style() const { return style_; }
    View *contentView() const { return content_; }
    Label *textLabel();
    Label *detailTextLabel();
    ImageView *imageView();
    AccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(AccessoryType t) { accessory_ = t; setNeedsLayout(); update(); }
    View *accessoryView() const { return accessoryView_; }
    void setAccessoryView(View *v);
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle s) { selectionStyle_ = s; }
    View *backgroundView() const { return background_; }
    void setBackgroundView(View *v);
    View *selectedBackgroundView();
    void setSelectedBackgroundView(View *v);
    int indentationLevel() const { return indent_; }
    void setIndentationLevel(int i) { indent_ = i; setNeedsLayout(); }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);
    virtual void prepareForReuse();

    // Swipe-to-delete and edit mode: the red confirmation button at the right end.
    void showDeleteButton(const QString &title, std::function<void()> onTap);
    void hideDeleteButton();

    // Edit mode: a row that can be deleted shows a red minus circle at its left and its content
    // moves right; tapping the circle calls the handler its table set (which shows the delete
    // button, and the circle turns upright while it shows). Accessories hide while editing.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);
    bool showsEditingControl() const { return editingControl_ != nullptr; }
    void setEditingControlHandler(std::function<void()> onTap) { editingControlTapped_ = std::move(onTap); }
    Button *editingControl() const { return editingControl_; }
    bool isShowingDeleteConfirmation() const { return deleteButton_ != nullptr; }
    Button *deleteButton() const { return deleteButton_; }
    void setSeparatorColor(const QColor &c) { separatorColor_ = c; update(); }

    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void showSelection();
    QString reuseId_;
    CellStyle style_;
    View *content_ = nullptr;
    Label *text_ = nullptr, *detail_ = nullptr;
    ImageView *image_ = nullptr;
    View *accessoryView_ = nullptr;
    View *background_ = nullptr;
    View *selectedBackground_ = nullptr;
    Button *deleteButton_ = nullptr;
    Button *editingControl_ = nullptr;
    std::function<void()> editingControlTapped_;
    AccessoryType accessory_ = AccessoryNone;
    SelectionStyle selectionStyle_ = SelectionStyleBlue;
    QColor separatorColor_ = QColor(224, 224, 224);
    int indent_ = 0;
    bool selected_ = false, highlighted_ = false, editing_ = false;
};

}  // namespace ui
