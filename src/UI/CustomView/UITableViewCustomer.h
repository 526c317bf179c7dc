#pragma once
// UITableViewCustomer: the base table of the app's lists. It carries a footer "tail" (a loading
// spinner or an end-of-list picture), keeps a 60-point bottom inset after every reload unless its
// screen hides the tab bar, and talks to its hosting screen through a second delegate,
// kdelegate (weak, KTableDelegate). It is its own table delegate; subclasses override the scroll
// hooks and call the base first.
//
// Every paged list asks for its next page through askNextPageAtEnd and ends the spinning footer
// with nextPageArrived or nextPageFailed, so a page that did not come is said once, never leaves
// the footer spinning, and is asked again by the next scroll or drag at the end.

#include "KTableDelegate.h"
#include "TableView.h"
#include "TableViewDelegate.h"

#include <QPointer>

class PYXRefreshTableHeaderView;
class RequestError;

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

    // ---- the next page (the owner's needMore and doMore) ----
    // The rows' end is in view: the offset is within `slack` points of the last one (a positive
    // slack asks for that much pull past the end). False while the list has no rows.
    bool isAtEnd(double slack = 0) const;
    // At the end with no page on its way, asks the owner for the next page when it has one: the
    // footer spins until the owner answers with nextPageArrived or nextPageFailed. A list with no
    // more shows `noMoreStyle` as its footer (2: unchanged). True when a page was asked. Run on
    // every scroll and at the end of every drag or wheel turn: at the very end the offset cannot
    // move, and only the end of the drag tells that a person wants more.
    bool askNextPageAtEnd(double slack = 0, int noMoreStyle = 2) { return isAtEnd(slack) && askNextPage(noMoreStyle); }
    // The same for a list that knows itself at its end.
    bool askNextPage(int noMoreStyle = 2);
    bool isAskingNextPage() const { return askingPage_; }
    // The page asked for came (or the rows were replaced): a next page may be asked again; the
    // footer is the owner's to set.
    void nextPageArrived() { askingPage_ = false; }
    // The page asked for did not come: the spinner stops, the person reads why (the network's
    // words for `error`, or that the server did not answer), and the next scroll or drag at the
    // end asks again. Nothing when no page was asked; true when one was.
    bool nextPageFailed(const RequestError &error);

    void scrollViewDidScroll(ui::ScrollView *) override {}
    void scrollViewDidEndDragging(ui::ScrollView *, bool) override {}
    void scrollViewDidEndDecelerating(ui::ScrollView *) override {}

protected:
    // Whether the owner has a next page, and asking it for that page: the table owner's needMore
    // and doMore; a table whose owner answers through another interface says so here.
    virtual bool ownerHasNextPage();
    virtual void askOwnerForNextPage();
    void myInit();
    // Swaps the pull-to-refresh header: the old one goes, the new one sits one table height
    // above the rows (out of sight until pulled).
    void placePullHeader(PYXRefreshTableHeaderView *old, PYXRefreshTableHeaderView *header);

private:
    QPointer<QObject> kdelegate_;
    double lineNum_ = 0;
    bool hiddenTabBar_ = false;
    bool askingPage_ = false;
};
