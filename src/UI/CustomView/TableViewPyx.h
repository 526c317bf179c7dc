#pragma once
// TableViewPyx: a base list table that owns the items it shows (sourceDatas) and a
// pull-to-refresh header installed above its content; scroll and end-of-drag events go on to the
// header. Base of the live-room, family, recharge and home-page lists.

#include "UITableViewCustomer.h"

#include <QVariantList>

class PYXHatRefreshTableHeaderView;

class TableViewPyx : public UITableViewCustomer {
    Q_OBJECT
public:
    explicit TableViewPyx(const QRectF &frame = QRectF(), Style style = Plain);
    ~TableViewPyx() override;

    PYXHatRefreshTableHeaderView *pyxView() const { return pyxView_; }
    // Installs the header (see the class comment of the header); the same header again does
    // nothing, a new one replaces the old, nullptr leaves the table without one.
    void setPyxView(PYXHatRefreshTableHeaderView *header);
    QVariantList sourceDatas;
    bool isBusy = false;

    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

private:
    QPointer<PYXHatRefreshTableHeaderView> pyxView_;
};
