#pragma once
// The list of the comments or the forwards of one post. Its owner (a KTableDelegate) loads the
// pages and hands the rows over; the table draws them as comment rows sized to their text, writes
// a comment that answers another listed comment as "回复<nick>：<text>", pulls to refresh through
// the header it is given, asks the owner for the next page when scrolled to the end, and lets the
// user delete a comment or forward (its author, or the owner of the post), answer a comment, or
// open a commenter's user zone.
//
// List types: 6 comments of a post, 7 forwards of a post, 10 comments addressed to the user;
// other values give rows without the type-specific rules.

#include "ActionSheetDelegate.h"
#include "KTableDelegate.h"
#include "PYXRefreshTableHeaderView.h"
#include "AlertViewDelegate.h"
#include "TableView.h"
#include "TableViewDelegate.h"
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

class WeiboCommentTableView : public ui::TableView,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::ActionSheetDelegate,
                              public ui::AlertViewDelegate,
                              public WeiboCellDelegate {
    Q_OBJECT
public:
    using Rows = std::vector<std::shared_ptr<WeiBo>>;
    static constexpr int kDeleteSheetComment = 101;
    static constexpr int kDeleteSheetForward = 501;
    static constexpr int kDeleteAlert = 12;
    // Tags of the hat row's four buttons: friends, at me, write, private messages.
    static constexpr int kHatFirstTag = 2220;

    explicit WeiboCommentTableView(const QRectF &frame = QRectF());
    ~WeiboCommentTableView() override;

    // ---- rows and settings ----
    void setSourceData(const Rows &rows);
    const Rows &sourceData() const { return rows_; }
    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    bool isMyPost() const { return isMyPost_; }
    void setIsMyPost(bool mine) { isMyPost_ = mine; }
    WeiBo *originWeibo() const { return originWeibo_.get(); }
    void setOriginWeibo(std::shared_ptr<WeiBo> post) { originWeibo_ = std::move(post); }
    QString weiboId() const { return weiboId_; }
    void setWeiboId(const QString &id) { weiboId_ = id; }
    KTableDelegate *kdelegate() const { return kdelegate_.get(); }
    void setKdelegate(KTableDelegate *owner) { kdelegate_ = owner; }
    bool isBusy() const { return isBusy_; }

    // Set before the header is given: a row of four buttons then sits above the header.
    bool hatShow() const { return hatShow_; }
    void setHatShow(bool show) { hatShow_ = show; }
    HatRefreshHeadView *hatView() const;
    void setHatView(HatRefreshHeadView *hat);

    // The pull-to-refresh header: placed above the content; scrolls and drag ends go to it.
    void setPyxView(PYXRefreshTableHeaderView *header);
    PYXRefreshTableHeaderView *pyxView() const { return pyxView_; }

    // Fills the name map (comment lists), clears the busy flag and reloads.
    void reloadData() override;
    // Removes the loading footer and clears the busy flag.
    void cancelLoad();

    // ---- rows ----
    WeiBo *weiboForIndexPath(const ui::IndexPath &path) const;
    QString contentForWeibo(const WeiBo &post, bool isReply) const;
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
    void onImageClick(ui::Control *sender);     // the user zone of the post's author
    void onBanzouClick(ui::Control *sender);    // the accompaniment page of the post's song
    void onAlbumClick(ui::Control *sender);     // a log line only
    void onUnfolderClick(ui::Control *sender);  // reloads the rows
    void onHatViewButtonClick(ui::Control *sender);

protected:
    // The section of the rows (a subclass may put a header section before it).
    virtual int rowSection() const { return 0; }
    // A hook for subclasses on every filled row.
    virtual void willShowRow(WeiboCellComment *) {}
    // The owner's screen (where the login screen, the loading box and user zones open).
    KBaseViewController *ownerScreen() const;
    // The login screen; its completion pops back to the owner's screen, then runs `then`.
    void loginThen(std::function<void()> then, bool animatedPop = true);

private:
    void deleteStatusChanged(int status);
    void showFooterSpinner();

    Rows rows_;
    int type_ = 0;
    bool isMyPost_ = false;
    std::shared_ptr<WeiBo> originWeibo_;
    QString weiboId_;
    ui::WeakRef<KTableDelegate> kdelegate_;
    QPointer<PYXRefreshTableHeaderView> pyxView_;
    bool hatShow_ = false;
    QPointer<ui::View> hatView_;   // the hat row (a HatRefreshHeadView)
    WeiboCellComment *measuringRow_ = nullptr;
    QHash<QString, QString> nicknames_;
    QHash<QString, double> heights_;   // row text -> row height
    bool isBusy_ = false;
    QString tappedTid_;   // the post the delete sheet was opened for
    std::shared_ptr<WeiBo> deleting_;   // holds only the tid of the row being deleted
};
