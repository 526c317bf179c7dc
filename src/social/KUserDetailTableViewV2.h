#pragma once
// KUserDetailTableViewV2: the table of a user zone. Its section headers carry the zone's header
// views (the header pager 319 pt, the scrolling tiles 108 pt, the caption bar 30 pt; the other
// header sections are empty), and its last section lists the user's posts as compact post rows.
// A row tap acts as in every post list by the list type: the own zone's list (1) offers listening
// and deleting, another user's (0) plays the post. Scrolling and the end of a drag are passed on
// to the zone.

#include "KAccompanyWeiboTableView.h"

#include <memory>

class Account;
class BlankNotice;
namespace ui {
class ScrollView;
}

class KUserDetailTableViewV2 : public KAccompanyWeiboTableView {
    Q_OBJECT
public:
    static constexpr int kSections = 7;
    static constexpr int kPostSection = 6;

    explicit KUserDetailTableViewV2(const QRectF &frame = QRectF());

    std::shared_ptr<Account> account() const { return account_; }
    void setAccount(std::shared_ptr<Account> account) { account_ = std::move(account); }

    // The five header views, in the order of the sections that show them.
    ui::View *userDeatilViewAsyImageView = nullptr;
    ui::View *userDeatilViewButtonsView = nullptr;
    ui::View *userDeatilViewLastLikeMeView = nullptr;
    ui::ScrollView *userDeatilViewMySongs = nullptr;
    ui::View *userProductSignView = nullptr;

    // What the posts section says when the user has none (empty: nothing, as while they load):
    // a grey line under the caption in place of the rows.
    void setEmptyNote(const QString &text);
    BlankNotice *emptyNote() const { return emptyNote_; }

    void reloadData() override;
    int numberOfSectionsInTableView(ui::TableView *) override { return kSections; }
    int numberOfRowsInSection(ui::TableView *, int section) override;
    double heightForHeaderInSection(ui::TableView *, int section) override;
    ui::View *viewForHeaderInSection(ui::TableView *, int section) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

signals:
    // The server removed one of the listed posts and the rows no longer hold it: the zone keeps
    // what the table now lists.
    void postDeleted();

protected:
    int rowSection() const override { return kPostSection; }
    void deleted() override;

private:
    void placeEmptyNote();

    std::shared_ptr<Account> account_;
    QString emptyText_;
    BlankNotice *emptyNote_ = nullptr;   // a subview: it scrolls with the rows' place
};
