#pragma once
// The comments-on-me list of the message centre: rows that answer the user's posts or comments,
// each with what it answers below it and the answered mark of rows the user already replied to
// (kept in the composer's "Comment.plist"). A tap offers reply, listen (with a recording) and
// delete; the answered post's owner may delete a comment on it. Paging and the refresh header
// are the post table's; with hatShow the header's hat is the 32 pt bar of four buttons.

#include "KWeiboTableViewV2.h"

#include <QSet>

class WeiboReplyCell;

class WeiboReplyTableView : public KWeiboTableViewV2 {
    Q_OBJECT
public:
    explicit WeiboReplyTableView(const QRectF &frame = QRectF(), Style style = Plain);
    ~WeiboReplyTableView() override;

    // The points a template label must grow to show the text (whole points, never below 0).
    int getDetalLabelHight(const ui::Label *label, const QString &text) const;
    // The text of what the row answers, as shown below it.
    QString originText(const WeiBo &post) const;
    bool isAnswered(const QString &tid) const { return answered_.contains(tid); }

    void reloadData() override;
    double heightForWeibo(const WeiBo &post) const override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;

protected:
    std::pair<int, QStringList> actionsFor(const WeiBo &post) const override;
    QString replyTitle() const override { return QStringLiteral("回复评论"); }
    QString deleteQuestion(int tag) const override;
    void deleted() override;
    HatRefreshHeadView *makeHat() override;

private:
    void readAnswered();

    WeiboReplyCell *template_ = nullptr;
    QSet<QString> answered_;
};
