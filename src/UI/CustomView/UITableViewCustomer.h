#pragma once
// UITableViewCustomer: the base table of the app's lists. It carries a footer "tail" (a loading
// spinner or an end-of-list picture), keeps a 60-point bottom inset after every reload unless its
// screen hides the tab bar, and talks to its hosting screen through a second delegate,
// kdelegate (weak, KTableDelegate). It is its own table delegate; subclasses override the scroll
// hooks and call the base first.

#include "KTableDelegate.h"
#include "TableView.h"
#include "TableViewDelegate.h"

#include <QPointer>

class PYXRefreshTableHeaderView;

class UITableViewCustomer : public ui::TableView, public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit UITableViewCustomer(const QRectF &frame = QRectF(), Style style = Plain);

    QObject *kdelegate() const { return kdelegate_; }
    void setKdelegate(QObject *d) { kdelegate_ = d; }
    KTableDelegate *tableOwner() const { return dynamic_cast<KTableDelegate *>(kdelegate_.data()); }
    double lineNum() const { return lineNum_; }
    void setLineNum(double v) { lineNum_ = v; }
    bool hiddenTabBar() const { return hiddenTabBar_; }
    void setHiddenTabBar(bool h) { hiddenTabBar_ = h; }

    void reloadData() override;
    // 0 spinner, 1 end picture, negative none, 2 or more unchanged.
    void setTailViewWithStyle(int style);
    bool scrollToUp(double y, double nowY) const;
    // Asks the hosting screen (kdelegate's viewController) to hide or show the tab bar.
    void hideSelfTabBar(bool hide);

    void scrollViewDidScroll(ui::ScrollView *) override {}
    void scrollViewDidEndDragging(ui::ScrollView *, bool) override {}
    void scrollViewDidEndDecelerating(ui::ScrollView *) override {}

protected:
    void myInit();
    // Swaps the pull-to-refresh header: the old one goes, the new one sits one table height
    // above the rows (out of sight until pulled).
    void placePullHeader(PYXRefreshTableHeaderView *old, PYXRefreshTableHeaderView *header);

private:
    QPointer<QObject> kdelegate_;
    double lineNum_ = 0;
    bool hiddenTabBar_ = false;
};
