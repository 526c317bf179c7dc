#pragma once
// What the post tables share about their rows, whatever row class draws them: the rows with
// their list type and the post they comment on, the text a row shows ("回复<nick>：" before a
// comment that answers another listed comment; in the comments-on-me list what kind of post it
// answers), the busy flag of the load-more footer, the controls a row carries its post on (the
// author's user zone, the accompaniment page) and the hat bar of four buttons. The post table and
// the comment table derive from it beside their table base; each names the screen it opens
// pages from.

#include "IndexPath.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class HatRefreshHeadView;
class KBaseViewController;
class PYXRefreshTableHeaderView;
class QObject;
class WeiBo;
namespace ui {
class Control;
class TableView;
}

class PostRowHelper {
public:
    using Rows = std::vector<std::shared_ptr<WeiBo>>;
    // Tags of the hat bar's four buttons: friends, at me, write, private messages.
    static constexpr int kHatFirstTag = 2220;
    static constexpr double kSingHatHeight = 32;

    PostRowHelper();
    virtual ~PostRowHelper();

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
    // Set before the refresh header is given: the table then builds its hat bar.
    bool hatShow() const { return hatShow_; }
    void setHatShow(bool show) { hatShow_ = show; }
    // The pull-to-refresh header, just above the content.
    PYXRefreshTableHeaderView *pyxView() const;

    WeiBo *weiboForIndexPath(const ui::IndexPath &path) const;
    QString contentForWeibo(const WeiBo &post, bool isReply) const;

    // ---- controls that carry a post (their customObject) ----
    void onImageClick(ui::Control *sender);    // the user zone of the post's author
    void onBanzouClick(ui::Control *sender);   // the accompaniment page of the post's song
    // A hat button (tags 2220-2223) flips between its plain and pressed picture.
    void onHatViewButtonClick(ui::Control *sender);

    // The post a row control carries, or nullptr.
    static WeiBo *postOf(QObject *control);
    // The hat bar of four buttons titled "演唱", 32 pt high, its buttons sending
    // onHatViewButtonClick to this table; `owner` is the table (the buttons' lifetime guard).
    HatRefreshHeadView *makeSingHat(QObject *owner, double width);

protected:
    // The screen the rows open pages from (the owner's view controller), or nullptr.
    virtual KBaseViewController *ownerScreen() const = 0;
    // The section of the rows (a subclass may put a header section before it).
    virtual int rowSection() const { return 0; }
    // For a comments list (type 6): every row that answers another row rather than the listed
    // post enters the name map under its id (a row without a name leaves its entry as it was).
    void rememberNicknames();
    void forgetNicknames() { nicknames_.clear(); }
    void setBusy(bool busy) { isBusy_ = busy; }
    // Takes a new refresh header: the old one leaves its table and is deleted. False for the
    // same header again or none, which leave nothing to place.
    bool takeHeader(PYXRefreshTableHeaderView *header);
    // Places the header just above the content of the table: full width, the table's height.
    void placeHeader(ui::TableView *table);
    Rows &rows() { return rows_; }

private:
    Rows rows_;
    int type_ = 0;
    QString weiboId_;
    bool isMyPost_ = false;
    bool isBusy_ = false;
    bool hatShow_ = false;
    QHash<QString, QString> nicknames_;
    QPointer<PYXRefreshTableHeaderView> pyxView_;
};
