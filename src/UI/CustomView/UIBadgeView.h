#pragma once
// UIBadgeView: the drawn count badge (an orange glossy pill with white text) that tab items,
// segment buttons, sheet rows and cells carry. A touch on it asks its delegate (weak) to select
// the badge's superview: selectedTab first, else onClick.

#include "Font.h"
#include "View.h"

#include <QPointer>

class UIBadgeViewDelegate {
public:
    virtual ~UIBadgeViewDelegate() = default;
    // Return false when not answered.
    virtual bool selectedTab(ui::View *) { return false; }
    virtual bool onClick(ui::View *) { return false; }
};

class UIBadgeView : public ui::View {
    Q_OBJECT
public:
    explicit UIBadgeView(const QRectF &frame = QRectF());

    QString badgeString() const { return badgeString_; }
    void setBadgeString(const QString &text);
    ui::Font font() const { return font_; }
    void setFont(const ui::Font &f) { font_ = f; update(); }
    QColor badgeColor() const { return badgeColor_; }
    void setBadgeColor(const QColor &c) { badgeColor_ = c; update(); }
    QColor badgeColorHighlighted() const { return badgeColorHighlighted_; }
    void setBadgeColorHighlighted(const QColor &c) { badgeColorHighlighted_ = c; update(); }
    // The table cell the badge sits in (weak); its highlight picks the highlighted fill.
    ui::View *parent() const { return parent_; }
    void setParent(ui::View *cell) { parent_ = cell; }
    unsigned width() const { return width_; }
    bool shadowEnabled() const { return shadow_; }
    void setShadowEnabled(bool on);
    // Any object; asked through UIBadgeViewDelegate when it implements it.
    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }

    // The text width the badge draws with (0 without text); width() is this + 16.
    double textWidth() const;
    // The pill's outline in the badge's coordinates (what drawRect fills).
    QRectF pillRect() const;

    void touchesBegan(const ui::Touch &touch) override;
    void drawRect(QPainter *painter, const QRectF &rect) override;
    static void drawRoundedRect(QPainterPath &path, const QRectF &rect, double radius);

private:
    bool parentHighlighted() const;
    QString badgeString_;
    ui::Font font_ = ui::Font::boldSystemFontOfSize(14);
    QColor badgeColor_ = QColor(255, 138, 0);
    QColor badgeColorHighlighted_;
    QPointer<ui::View> parent_;
    unsigned width_ = 16;
    bool shadow_ = false;
    QPointer<QObject> delegate_;
};
