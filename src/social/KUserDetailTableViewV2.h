#pragma once
// KUserDetailTableViewV2: the table of a user zone. Its section headers carry the zone's header
// views (the header pager 319 pt, the scrolling tiles 108 pt, the caption bar 30 pt; the other
// header sections are empty), and its last section lists the user's posts. Scrolling and the end
// of a drag are passed on to the zone.

#include "TableViewDataSource.h"
#include "UITableViewCustomer.h"

#include <QPointer>

#include <memory>
#include <vector>

class Account;
class WeiBo;
namespace ui {
class ScrollView;
}

class KUserDetailTableViewV2 : public UITableViewCustomer, public ui::TableViewDataSource {
    Q_OBJECT
public:
    static constexpr int kSections = 7;
    static constexpr int kPostSection = 6;

    explicit KUserDetailTableViewV2(const QRectF &frame = QRectF());

    std::shared_ptr<Account> account() const { return account_; }
    void setAccount(std::shared_ptr<Account> account) { account_ = std::move(account); }
    const std::vector<std::shared_ptr<WeiBo>> &sourceData() const { return sourceData_; }
    void setSourceData(const std::vector<std::shared_ptr<WeiBo>> &posts) { sourceData_ = posts; }
    std::shared_ptr<WeiBo> weiboForIndexPath(const ui::IndexPath &indexPath) const;
    // 1: a row tap offers the own-post actions; 0 plays the post.
    int postListType() const { return postListType_; }
    void setPostListType(int type) { postListType_ = type; }

    // The five header views, in the order of the sections that show them.
    ui::View *userDeatilViewAsyImageView = nullptr;
    ui::View *userDeatilViewButtonsView = nullptr;
    ui::View *userDeatilViewLastLikeMeView = nullptr;
    ui::ScrollView *userDeatilViewMySongs = nullptr;
    ui::View *userProductSignView = nullptr;

    void reloadData() override;
    int numberOfSectionsInTableView(ui::TableView *) override { return kSections; }
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 64; }
    double heightForHeaderInSection(ui::TableView *, int section) override;
    ui::View *viewForHeaderInSection(ui::TableView *, int section) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

private:
    std::shared_ptr<Account> account_;
    std::vector<std::shared_ptr<WeiBo>> sourceData_;
    int postListType_ = 0;
    bool busy_ = false;
};
