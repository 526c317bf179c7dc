#pragma once
// The table of a post timeline: one feed post row per post, measured from the post's text on
// every height request. Its screen (the KTableDelegate kdelegate) hands over the rows and loads
// the pages; the table asks it for the next page when scrolled to the end, pulls to refresh
// through the header it is given (with a "全部"/"原创" filter bar when hatShow is set first) and
// acts on a tap by list type: own posts (1) and favourites (5) offer listening and deleting,
// comments of a post (6) a reply, comments on the user's posts (10) a reply and, with a
// recording, listening; other lists play the post at once.
//
// A delete or unfavourite names the post by its id; its answer removes the row that still
// carries that id (none when the rows changed meanwhile and it is gone). Each table has its own
// pending request.

#include "ActionSheetDelegate.h"
#include "AlertViewDelegate.h"
#include "TableViewDataSource.h"
#include "UITableViewCustomer.h"
#include "WeiboCellDelegate.h"

#include <QHash>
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
namespace ui {
class Control;
}

class KWeiboTableViewV2 : public UITableViewCustomer,
                          public ui::TableViewDataSource,
                          public ui::ActionSheetDelegate,
                          public ui::AlertViewDelegate,
                          public WeiboCellDelegate {
    Q_OBJECT
public:
    using Rows = std::vector<std::shared_ptr<WeiBo>>;
    static constexpr int kOwnPostSheet = 400;
    static constexpr int kFavouriteSheet = 500;
    static constexpr int kReplySheet = 100;
    static constexpr int kReplyListenSheet = 300;
    static constexpr int kReplyOnlySheet = 200;
    static constexpr int kDeleteAlert = 12;
    static constexpr int kUnfavouriteAlert = 13;
    static constexpr int kHatFirstTag = 2220;
    static constexpr double kHatHeight = 40;

    explicit KWeiboTableViewV2(const QRectF &frame = QRectF(), Style style = Plain);
    ~KWeiboTableViewV2() override;

    // ---- rows and settings ----
    void setSourceData(const Rows &rows) { rows_ = rows; }
    const Rows &sourceData() const { return rows_; }
    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    QString weiboId() const { return weiboId_; }
    void setWeiboId(const QString &id) { weiboId_ = id; }
    bool isMyPost() const { return isMyPost_; }
    void setIsMyPost(bool mine) { isMyPost_ = mine; }
    bool isBusy() const { return isBusy_; }
    int row() const { return row_; }

    bool hatShow() const { return hatShow_; }
    void setHatShow(bool show) { hatShow_ = show; }
    HatRefreshHeadView *hatView() const;
    // The pull-to-refresh header, placed just above the content; the same header again changes
    // nothing, nullptr removes it.
    void setPyxView(PYXRefreshTableHeaderView *header);
    PYXRefreshTableHeaderView *pyxView() const;

    void reloadData() override;
    void cancelLoad();

    // ---- rows ----
    WeiBo *weiboForIndexPath(const ui::IndexPath &path) const;
    QString contentForWeibo(const WeiBo &post, bool isReply) const;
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

    // ---- controls that carry a post ----
    void onImageClick(ui::Control *sender);
    void onBanzouClick(ui::Control *sender);
    void onHatViewButtonClick(ui::Control *sender);

protected:
    // Hooks of tables that keep this table's behaviour with other rows and texts.
    // The sheet a tap on the row offers (tag and buttons), or tag 0 to play at once.
    virtual std::pair<int, QStringList> actionsFor(const WeiBo &post) const;
    virtual QString replyTitle() const { return QStringLiteral("发表回复"); }
    virtual QString deleteQuestion(int tag) const;
    // After the server removed a deleted row: the toast, and the own posts' cache.
    virtual void deleted();

    KBaseViewController *ownerScreen() const;
    // Queues the post in the default play list; `open` then shows the player.
    void playPost(const std::shared_ptr<WeiBo> &post, bool open);
    std::shared_ptr<WeiBo> rowFor(const WeiBo *post) const;
    // Replies to the post: the comment composer, after a login for an anonymous user.
    void replyTo(const std::shared_ptr<WeiBo> &post);

private:
    void startRemove(bool unfavourite);
    void removeStatusChanged(int status);

    Rows rows_;
    int type_ = 0;
    QString weiboId_;
    bool isMyPost_ = false;
    bool hatShow_ = false;
    bool isBusy_ = false;
    int row_ = -1;
    QPointer<PYXRefreshTableHeaderView> pyxView_;
    QPointer<HatRefreshHeadView> hatView_;
    QHash<QString, QString> nicknames_;
    // The pending delete or unfavourite: a post with only the row's id.
    std::shared_ptr<WeiBo> removing_;
    bool removingFavourite_ = false;
};
