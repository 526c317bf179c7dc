/*
 * Gives every row of the post table the same fixed height and fills a reused or new compact cell
 * from the post at its index path.
 */
#include "KAccompanyWeiboTableView.h"

#include "WeiBo.h"
#include "WeiboCellSimple.h"

KAccompanyWeiboTableView::KAccompanyWeiboTableView(const QRectF &frame, Style style) : KWeiboTableViewV2(frame, style) {}

double KAccompanyWeiboTableView::heightForWeibo(const WeiBo &) const { return WeiboCellSimple::kHeight; }

double KAccompanyWeiboTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
    return WeiboCellSimple::kHeight;
}

ui::TableViewCell *KAccompanyWeiboTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    auto *cell = static_cast<WeiboCellSimple *>(
        dequeueReusableCellWithIdentifier(QString::fromLatin1(WeiboCellSimple::kReuseIdentifier)));
    // The cast above is unchecked, so only this cell class may use the identifier.
    if (!cell)
        cell = new WeiboCellSimple;
    if (WeiBo *post = weiboForIndexPath(path)) {
        cell->setContent(post->real_content());
        cell->cellForWeibo(post, path);
    }
    cell->setWeiboCellDelegate(this);
    // Set at each hand-out because a reused cell may have served another row.
    cell->showRank(pageType_ == 1, path.row);
    return cell;
}
