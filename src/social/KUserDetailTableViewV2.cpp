#include "KUserDetailTableViewV2.h"

#include "AppLog.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "Label.h"
#include "ScrollView.h"
#include "ScrollViewDelegate.h"
#include "TableViewCell.h"
#include "WeiBo.h"

KUserDetailTableViewV2::KUserDetailTableViewV2(const QRectF &frame) : UITableViewCustomer(frame) {
    setDataSource(this);
    setDelegate(this);
    setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    setBackgroundColor(Qt::transparent);
}

std::shared_ptr<WeiBo> KUserDetailTableViewV2::weiboForIndexPath(const ui::IndexPath &indexPath) const {
    const int row = indexPath.row;
    return row >= 0 && row < int(sourceData_.size()) ? sourceData_[size_t(row)] : nullptr;
}

void KUserDetailTableViewV2::reloadData() {
    busy_ = false;
    setTailViewWithStyle(-1);
    UITableViewCustomer::reloadData();
}

int KUserDetailTableViewV2::numberOfRowsInSection(ui::TableView *, int section) {
    const int count = section == kPostSection ? int(sourceData_.size()) : 0;
    appLog(QStringLiteral("KUserDetailTableViewV2 section %1 rows %2").arg(section).arg(count));
    return count;
}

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

ui::TableViewCell *KUserDetailTableViewV2::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    static const QString id = QStringLiteral("ZonePostCell");
    ui::TableViewCell *cell = dequeueReusableCellWithIdentifier(id);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::StyleSubtitle, id);
        cell->setBackgroundColor(QColor(255, 255, 255, 235));
    }
    if (const auto post = weiboForIndexPath(indexPath)) {
        const QString song = post->songName();
        cell->textLabel()->setText(song.isEmpty() ? post->nickname() : song);
        const QString words = post->real_content().left(200);
        const QString counts = QStringLiteral("♪ %1  ♥ %2").arg(post->listenedCount().isEmpty() ? QStringLiteral("0") : post->listenedCount(),
                                                             post->likedCount().isEmpty() ? QStringLiteral("0") : post->likedCount());
        const QString singer = post->singerName();
        cell->detailTextLabel()->setText(words.isEmpty() ? (singer.isEmpty() ? counts : singer + QStringLiteral("  ") + counts) : words);
    }
    return cell;
}

void KUserDetailTableViewV2::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    const auto post = weiboForIndexPath(indexPath);
    KTableDelegate *owner = tableOwner();
    if (post && owner)
        if (auto *screen = qobject_cast<KBaseViewController *>(owner->viewController()))
            screen->pushPlayerViewWithWeibo(post->toDict());
    deselectRowAtIndexPath(indexPath, true);
}

void KUserDetailTableViewV2::scrollViewDidScroll(ui::ScrollView *scrollView) {
    UITableViewCustomer::scrollViewDidScroll(scrollView);
    const double h = contentSize().height();
    if (h > 0 && !busy_ && contentOffset().y() >= h - bounds().height() + 40) {
        KTableDelegate *owner = tableOwner();
        if (owner && owner->needMore(this)) {
            busy_ = true;
            setTailViewWithStyle(0);
            owner->doMore(this);
        }
    }
    if (auto *d = dynamic_cast<ui::ScrollViewDelegate *>(kdelegate()))
        d->scrollViewDidScroll(scrollView);
}

void KUserDetailTableViewV2::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    UITableViewCustomer::scrollViewDidEndDragging(scrollView, decelerate);
    if (auto *d = dynamic_cast<ui::ScrollViewDelegate *>(kdelegate()))
        d->scrollViewDidEndDragging(scrollView, decelerate);
}
