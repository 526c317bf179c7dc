#pragma once
// The list of the post detail page: the comment and forward list with the post header as the
// header of an empty first section and the tab bar as the header of the rows' section. On the
// forwards tab the rows show no reply control.

#include "WeiboCommentTableView.h"

#include <QPointer>

class UserInfoTableView : public WeiboCommentTableView {
    Q_OBJECT
public:
    explicit UserInfoTableView(const QRectF &frame = QRectF());
    ~UserInfoTableView() override;

    ui::View *headView1() const { return headView1_; }
    void setHeadView1(ui::View *v) { headView1_ = v; }
    ui::View *headView2() const { return headView2_; }
    void setHeadView2(ui::View *v) { headView2_ = v; }
    int infoType() const { return infoType_; }   // 0 comments, 1 forwards
    void setInfoType(int t) { infoType_ = t; }

    // Shows or hides the row's reply control and comment sign by the shown tab.
    void hiddenReplys(WeiboCellComment *cell) const;
    // The login screen over the page; when it finishes the page reloads its comments.
    void loginSonvela();

    int numberOfSectionsInTableView(ui::TableView *) override { return 2; }
    ui::View *viewForHeaderInSection(ui::TableView *, int section) override;
    double heightForHeaderInSection(ui::TableView *, int section) override;

protected:
    int rowSection() const override { return 1; }
    void willShowRow(WeiboCellComment *cell) override { hiddenReplys(cell); }

private:
    QPointer<ui::View> headView1_, headView2_;
    int infoType_ = 0;
};
