#pragma once
// The table of a post timeline: one feed post row per post, measured from the post's text on
// every height request. Its screen (the KTableDelegate kdelegate) hands over the rows and loads
// the pages; the table asks it for the next page when scrolled to the end, pulls to refresh
// through the header it is given (with a "全部"/"原创" filter bar when hatShow is set first) and
// acts on a tap by list type: own posts (1) and favourites (5) offer listening and deleting,
// comments of a post (6) a reply, comments on the user's posts (10) a reply and, with a
// recording, listening; other lists play the post at once.
//
// The sheet and the alert act on the post tapped, whatever rows came meanwhile. A delete or
// unfavourite names the post by its id; its answer removes the row that still carries that id
// (none when the rows changed meanwhile and it is gone) and tells the owner (didRemovePost),
// which keeps the rows across refreshes. Each table has its own pending request.

#include "ActionSheetDelegate.h"
#include "AlertViewDelegate.h"
#include "PostRowHelper.h"
#include "TableViewDataSource.h"
#include "UITableViewCustomer.h"
#include "WeiboCellDelegate.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class HatRefreshHeadView;
class KBaseViewController;
class PYXRefreshTableHeaderView;
class WeiBo;
class WeiboCell4;
namespace fnd {
class Value;
}
namespace ui {
class Control;
}

class KWeiboTableViewV2 : public UITableViewCustomer,
                          public ui::TableViewDataSource,
                          public ui::ActionSheetDelegate,
                          public ui::AlertViewDelegate,
                          public WeiboCellDelegate,
                          public PostRowHelper {
    Q_OBJECT
public:
    static constexpr int kOwnPostSheet = 400;
    static constexpr int kFavouriteSheet = 500;
    static constexpr int kReplySheet = 100;
    static constexpr int kReplyListenSheet = 300;
    static constexpr int kReplyOnlySheet = 200;
    static constexpr int kDeleteAlert = 12;
    static constexpr int kUnfavouriteAlert = 13;
    static constexpr double kHatHeight = 40;

    explicit KWeiboTableViewV2(const QRectF &frame = QRectF(), Style style = Plain);
    ~KWeiboTableViewV2() override;

    // ---- settings ----
    // The list type (not the graphics item's type).
    using PostRowHelper::type;
    // The post the open sheet or alert acts on, taken at the tap.
    const std::shared_ptr<WeiBo> &tapped() const { return tapped_; }
    HatRefreshHeadView *hatView() const;
    // The pull-to-refresh header, placed just above the content; the same header again changes
    // nothing, nullptr removes it.
    void setPyxView(PYXRefreshTableHeaderView *header);

    void reloadData() override;
    void cancelLoad();

    // ---- rows ----
    virtual double heightForWeibo(const WeiBo &post) const;
    int getDeltaRowHight(const ui::IndexPath &path) const;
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

    // ---- row callbacks ----
    void weiboCellAlbumClicked(WeiboBaseCell *cell, ui::View *sender) override;
    void weiboCellAddPlayListClicked(WeiboBaseCell *cell, ui::View *sender) override;
    void weiboCellFaceClicked(WeiboBaseCell *cell, ui::View *sender) override;

protected:
    // Hooks of tables that keep this table's behaviour with other rows and texts.
    // The sheet a tap on the row offers (tag and buttons), or tag 0 to play at once.
    virtual std::pair<int, QStringList> actionsFor(const WeiBo &post) const;
    virtual QString replyTitle() const { return QStringLiteral("发表回复"); }
    virtual QString deleteQuestion(int tag) const;
    // After the server removed a deleted row: the toast, and the own posts' cache.
    virtual void deleted();
    // The bar setPyxView builds when hatShow is set and hands to a hat header: here the
    // "全部"/"原创" filter, shown above the first row.
    virtual HatRefreshHeadView *makeHat();

    KBaseViewController *ownerScreen() const override;
    // Queues the post in the default play list; `open` then shows the player.
    void playPost(const std::shared_ptr<WeiBo> &post, bool open);
    std::shared_ptr<WeiBo> rowFor(const WeiBo *post) const;
    // Replies to the post: the comment composer, after a login for an anonymous user.
    void replyTo(const std::shared_ptr<WeiBo> &post);

private:
    // Announced counts onto the rows' posts; the rows that show them are drawn again.
    void takeCounts(const fnd::Value &counts);
    void startRemove(bool unfavourite);
    void removeStatusChanged(int status);

    // Held from the tap to the sheet's and the alert's answer: a refresh that moves the rows
    // meanwhile never puts another post under the choice.
    std::shared_ptr<WeiBo> tapped_;
    QPointer<HatRefreshHeadView> hatView_;
    // The pending delete or unfavourite: a post with only the row's id.
    std::shared_ptr<WeiBo> removing_;
    bool removingFavourite_ = false;
};
