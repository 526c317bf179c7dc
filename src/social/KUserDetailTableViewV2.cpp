/*
 * Fills a seven-section table in which three sections carry the zone's header views and the last
 * one the posts. The base class handles the post rows and the scrolling; this class adds the
 * headers, a note for an empty list and the passing on of scroll events. The note depends on both
 * the text and the post data, so it is placed again whenever either is renewed.
 */
#include "KUserDetailTableViewV2.h"

#include "AppLog.h"
#include "BlankNotice.h"
#include "KTableDelegate.h"
#include "Label.h"
#include "ScrollView.h"
#include "ScrollViewDelegate.h"


KUserDetailTableViewV2::KUserDetailTableViewV2(const QRectF &frame) : KAccompanyWeiboTableView(frame) {
    setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    setBackgroundColor(Qt::transparent);
}

void KUserDetailTableViewV2::reloadData() {
    setTailViewWithStyle(-1);
    KAccompanyWeiboTableView::reloadData();
    // Comes after the base reload, since the note's position is read from the section layout.
    placeEmptyNote();
}

void KUserDetailTableViewV2::setEmptyNote(const QString &text) {
    emptyText_ = text;
    placeEmptyNote();
}

// The note sits where the first post would be. The sections above have no rows, so their headers
// alone count: 319 + 108 + 30 = 457.
void KUserDetailTableViewV2::placeEmptyNote() {
    const bool show = !emptyText_.isEmpty() && sourceData().empty();
    if (!show) {
        if (emptyNote_)
            emptyNote_->setHidden(true);
        return;
    }
    const QRectF place(0, rectForSection(kPostSection).top(), width(), 60);
    // Made on first need, then moved, retitled or hidden instead of being built again.
    if (!emptyNote_) {
        emptyNote_ = new BlankNotice(place, emptyText_, 18);
        emptyNote_->setAutoresizingMask(ui::FlexibleWidth);
        addSubview(emptyNote_);
    }
    emptyNote_->setFrame(place);
    emptyNote_->label()->setText(emptyText_);
    emptyNote_->setHidden(false);
}

int KUserDetailTableViewV2::numberOfRowsInSection(ui::TableView *, int section) {
    const int count = section == kPostSection ? int(sourceData().size()) : 0;
    appLog(QStringLiteral("KUserDetailTableViewV2 section %1 rows %2").arg(section).arg(count));
    return count;
}

// The sections with a height must match those given a view in viewForHeaderInSection.
double KUserDetailTableViewV2::heightForHeaderInSection(ui::TableView *, int section) {
    switch (section) {
    case 0:
        return 319;
    case 3:
        return 108;
    case 5:
        return 30;
    default:
        return 0;
    }
}

ui::View *KUserDetailTableViewV2::viewForHeaderInSection(ui::TableView *, int section) {
    // The sections of height 0 show nothing: each view is handed to the one section it fills.
    switch (section) {
    case 0:
        return userDeatilViewAsyImageView;
    case 3:
        return userDeatilViewMySongs;
    case 5:
        return userProductSignView;
    default:
        return nullptr;
    }
}

void KUserDetailTableViewV2::deleted() {
    KAccompanyWeiboTableView::deleted();
    // Sent last, so listeners see the table after the base class has dealt with the deletion.
    emit postDeleted();
}

void KUserDetailTableViewV2::scrollViewDidScroll(ui::ScrollView *scrollView) {
    KAccompanyWeiboTableView::scrollViewDidScroll(scrollView);
    // The delegate is held under another interface, so the cast asks whether it also takes scroll
    // events; if not, or if there is none, nothing is passed on.
    if (auto *d = dynamic_cast<ui::ScrollViewDelegate *>(kdelegate()))
        d->scrollViewDidScroll(scrollView);
}

void KUserDetailTableViewV2::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    KAccompanyWeiboTableView::scrollViewDidEndDragging(scrollView, decelerate);
    if (auto *d = dynamic_cast<ui::ScrollViewDelegate *>(kdelegate()))
        d->scrollViewDidEndDragging(scrollView, decelerate);
}
