#pragma once
// The list of the comments or the forwards of one post. Its owner (a KTableDelegate) loads the
// pages and hands the rows over; the table draws them as comment rows sized to their text, writes
// a comment that answers another listed comment as "回复<nick>：<text>", pulls to refresh through
// the header it is given, asks the owner for the next page through the base table's next page
// (a scroll or the end of a drag at the end; the owner ends it with nextPageArrived or
// nextPageFailed), and lets the
// user delete a comment or forward (its author, or the owner of the post), answer a comment, or
// open a commenter's user zone.
//
// List types: 6 comments of a post, 7 forwards of a post, 10 comments addressed to the user;
// other values give rows without the type-specific rules.

#include "ActionSheetDelegate.h"
#include "KTableDelegate.h"
#include "PYXRefreshTableHeaderView.h"
#include "AlertViewDelegate.h"
#include "PostRowHelper.h"
#include "UITableViewCustomer.h"
#include "WeakRef.h"
#include "WeiboCellDelegate.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class HatRefreshHeadView;
class KBaseViewController;
class WeiBo;
class WeiboCellComment;
namespace ui {
class Control;
class Label;
}

class WeiboCommentTableView : public UITableViewCustomer,
                              public ui::TableViewDataSource,
                              public ui::ActionSheetDelegate,
                              public ui::AlertViewDelegate,
                              public WeiboCellDelegate,
                              public PostRowHelper {
    Q_OBJECT
public:
    static constexpr int kDeleteSheetComment = 101;
    static constexpr int kDeleteSheetForward = 501;
    static constexpr int kDeleteAlert = 12;

    explicit WeiboCommentTableView(const QRectF &frame = QRectF());
    ~WeiboCommentTableView() override;

    // ---- settings ----
    // The list type (not the graphics item's type).
    using PostRowHelper::type;
    WeiBo *originWeibo() const { return originWeibo_.get(); }
    void setOriginWeibo(std::shared_ptr<WeiBo> post) { originWeibo_ = std::move(post); }
    // The owner need not be a QObject: it is held here, not by the base table.
    KTableDelegate *kdelegate() const { return kdelegate_.get(); }
    void setKdelegate(KTableDelegate *owner) { kdelegate_ = owner; }
    // A next page is on its way.
    bool isBusy() const { return isAskingNextPage(); }

    // With hatShow set before the header is given, a row of four buttons sits above the header.
    HatRefreshHeadView *hatView() const;
    void setHatView(HatRefreshHeadView *hat);

    // The pull-to-refresh header: placed above the content; scrolls and drag ends go to it.
    void setPyxView(PYXRefreshTableHeaderView *header);

    // Fills the name map (comment lists), ends a next page and its footer, and reloads.
    void reloadData() override;
    // Removes the loading footer and ends a next page.
    void cancelLoad();

    // ---- rows ----
    // The height of the row for a post: the layout's row height plus the extra lines of its text.
    double heightForWeibo(const WeiBo &post);
    void showPopAlertView(int tag);

    // ---- data source and delegate ----
    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *) override;
    void scrollViewDidEndDragging(ui::ScrollView *, bool decelerate) override;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int index) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int index) override;

    // ---- row taps ----
    void weiboCellFaceClicked(WeiboBaseCell *cell, ui::View *sender) override;
    void weiboCellCommentClicked(WeiboBaseCell *cell, ui::View *sender) override;

    // ---- controls that carry a post (their customObject) ----
    void onAlbumClick(ui::Control *sender);     // a log line only
    void onUnfolderClick(ui::Control *sender);  // reloads the rows

protected:
    // A hook for subclasses on every filled row.
    virtual void willShowRow(WeiboCellComment *) {}
    // The owner's screen (where the login screen, the loading box and user zones open).
    KBaseViewController *ownerScreen() const override;
    // The login screen; its completion pops back to the owner's screen, then runs `then`.
    void loginThen(std::function<void()> then, bool animatedPop = true);
    bool ownerHasNextPage() override;
    void askOwnerForNextPage() override;

private:
    void deleteStatusChanged(int status);

    std::shared_ptr<WeiBo> originWeibo_;
    ui::WeakRef<KTableDelegate> kdelegate_;
    QPointer<ui::View> hatView_;   // the hat row (a HatRefreshHeadView)
    WeiboCellComment *measuringRow_ = nullptr;
    QHash<QString, double> heights_;   // row text -> row height
    QString tappedTid_;   // the post the delete sheet was opened for
    std::shared_ptr<WeiBo> deleting_;   // holds only the tid of the row being deleted
};
