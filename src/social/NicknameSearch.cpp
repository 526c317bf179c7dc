/*
 * Runs a paged search for users by nickname and keeps the found accounts in results_ for a table
 * to show. start() stores the text and calls doSearch(), which sends one page request and watches
 * its status; finished() merges the reply and reports through onResult; cellForRow() then asks for
 * the next page when it makes the last row. isNeedSearch_ ties these together: it is true while
 * another page may be asked, and false from the moment a request goes out until that request
 * succeeds.
 */
#include "NicknameSearch.h"

#include "Account.h"
#include "ActivityIndicatorView.h"
#include "AppLog.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "TextField.h"
#include "kUISearchBar.h"
#include "Session.h"
#include "SongContext.h"
#include "SearchBarDelegate.h"
#include "TableView.h"
#include "UserCell.h"
#include "UserList.h"

#include <QPointer>

#include <algorithm>

NicknameSearch::NicknameSearch(QObject *parent) : QObject(parent) {}

NicknameSearch::~NicknameSearch() { cancel(); }

// The magnifier sits after `before` inside one left view: a 40-wide button gives a left view 64
// wide with the icon at x = 40. Without a button the icon starts at 0.
void NicknameSearch::styleSearchBar(kUISearchBar *bar, ui::View *before) {
    bar->layer()->setBorderWidth(0.5);
    bar->layer()->setBorderColor(QColor(192, 194, 207));
    bar->setBackgroundColor(Qt::white);
    ui::TextField *field = bar->textField();
    field->setTextColor(Qt::black);
    field->setBackgroundColor(Qt::white);
    field->setFont(ui::Font::systemFontOfSize(14));
    bar->setPlaceholder(QStringLiteral("输入名字找好友"));
    const double beforeWidth = before ? before->width() : 0;
    auto *left = new ui::View(QRectF(0, 0, beforeWidth + kSearchIconWidth, bar->height()));
    left->setBackgroundColor(Qt::transparent);
    if (before) {
        before->setFrame(QRectF(0, 0, beforeWidth, bar->height()));
        left->addSubview(before);
    }
    auto *icon = new ui::ImageView(QRectF(beforeWidth, 0, kSearchIconWidth, bar->height()));
    icon->setImage(ui::Image::named(QStringLiteral("FindFriends_searchIcon")));
    icon->setContentMode(ui::ContentMode::Center);
    icon->setUserInteractionEnabled(false);
    left->addSubview(icon);
    bar->setLeftButton(left);
}

void NicknameSearch::cancel() {
    if (list_)
        list_->cancelRequest();
}

void NicknameSearch::start(const QString &keywords) {
    if (keywords.isEmpty())
        return;
    if (list_)
        list_->reset();
    keywords_ = keywords;
    isNeedSearch_ = true;
    doSearch();
}

// Clearing the flag first keeps cellForRow() from asking again while this page is out. The
// observer is attached before gotoNextPage() so that no status change of the request is missed.
void NicknameSearch::doSearch() {
    isNeedSearch_ = false;
    if (!list_) {
        list_ = std::make_unique<UserList>();
        list_->initWithPageCount(1, kPageSize);
    }
    list_->searchNickName = keywords_;
    list_->allocContext(Session::sharedSession());
    list_->type = 3;
    const QPointer<NicknameSearch> self(this);
    list_->context()->addObserver(this, QStringLiteral("status"), [self](const fnd::KeyChange &c) {
        if (self)
            self->finished(int(c.newValue.toInt64()));
    });
    list_->gotoNextPage(Session::sharedSession());
}

// Status 3 is a finished page and 4 a failed one; other values are ignored. The failure branch
// leaves isNeedSearch_ false, which is what stops cellForRow() from paging on.
void NicknameSearch::finished(int status) {
    if (status == 4) {
        appLog(QStringLiteral("m_searchUserList.context.status error"));
        // No next page is coming: its spinning footer goes.
        if (footerTable_)
            footerTable_->setTableFooterView(nullptr);
        footerTable_ = nullptr;
        if (onResult)
            onResult(Result::Failed, false, list_->error().code());
        return;
    }
    if (status != 3)
        return;
    const bool firstPage = list_->page == 1;
    if (firstPage)
        results_.clear();
    // Null entries are dropped here because cellForRow() dereferences each result it shows without
    // a test.
    for (const auto &u : list_->userList)
        if (u)
            results_.push_back(u);
    // Set before onResult, so an owner that reloads its table from the callback finds paging open
    // again. Empty is judged on all results so far, so a later page without users still reports
    // Page.
    isNeedSearch_ = true;
    if (onResult)
        onResult(results_.empty() ? Result::Empty : Result::Page, firstPage, 0);
}

kUISearchBar *NicknameSearch::addSearchBar(ui::View *root, ui::SearchBarDelegate *delegate, ui::View **container) {
    const double w = root->width();
    auto *barView = new ui::View(QRectF(0, 0, w, kSearchBarHeight));
    barView->setBackgroundColor(QColor(244, 244, 247));
    barView->setAutoresizingMask(ui::FlexibleWidth);
    barView->layer()->setShadowColor(Qt::black);
    barView->layer()->setShadowRadius(2);
    barView->layer()->setShadowOpacity(0.3);
    root->addSubview(barView);
    auto *bar = new kUISearchBar(QRectF(6, 6, w - 12, kSearchBarHeight - 12));
    bar->setAutoresizingMask(ui::FlexibleWidth);
    styleSearchBar(bar);
    bar->setDelegate(delegate);
    barView->addSubview(bar);
    if (container)
        *container = barView;
    return bar;
}

// The footer is at least 20 high, even for a table whose section footer height is 0.
void NicknameSearch::showLoadingFooter(ui::TableView *table) {
    auto *footer = new ui::View(QRectF(0, 0, 320, std::max(20.0, table->sectionFooterHeight())));
    auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    spinner->setCenter(QPointF(160, footer->height() / 2));
    spinner->startAnimating();
    footer->addSubview(spinner);
    table->setTableFooterView(footer);
}

ui::TableViewCell *NicknameSearch::cellForRow(ui::TableView *table, int row, double maxNameWidth, bool withBadges) {
    auto *cell = qobject_cast<UserCell *>(table->dequeueReusableCellWithIdentifier(QString::fromLatin1(UserCell::kReuseIdentifier)));
    if (!cell) {
        cell = new UserCell;
        cell->contentView()->viewWithTag(UserCell::FaceTag)->setUserInteractionEnabled(false);
    }
    const int count = int(results_.size());
    // A row outside results_ gets its cell back without new content, for instance after clear()
    // when the table has not reloaded yet.
    if (row >= 0 && row < count)
        cell->showFound(*results_[size_t(row)], maxNameWidth, row == count - 1, withBadges);
    // A footer change lays the rows out again (and makes rows): the request goes first and an
    // absent footer is not removed again.
    if (isNeedSearch_ && list_ && row + 1 == count && count >= kPageSize && count < list_->total) {
        // With 20 results of 45, row 19 asks for page 2; with 40, row 39 asks for page 3; at 45
        // the total is reached and nothing is asked. doSearch() has cleared isNeedSearch_ by the
        // time the footer changes, so rows made by that layout enter neither branch.
        doSearch();
        showLoadingFooter(table);
        // Remembered so that finished() can take the spinner away if the page fails.
        footerTable_ = table;
    } else if (isNeedSearch_ && table->tableFooterView()) {
        table->setTableFooterView(nullptr);
    }
    auto *selected = new ui::View(cell->bounds());
    selected->setBackgroundColor(QColor(216, 199, 233));
    cell->setSelectedBackgroundView(selected);
    return cell;
}
