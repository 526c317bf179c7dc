/*
 * Supplies the page's two section headers and adapts rows to the shown tab, leaving the rest of
 * the list to the base class.
 */
#include "UserInfoTableView.h"

#include "KTableDelegate.h"
#include "UIAsyncImageView.h"
#include "UserInfoViewController.h"
#include "WeiboCellComment.h"
#include "ImageView.h"

UserInfoTableView::UserInfoTableView(const QRectF &frame) : WeiboCommentTableView(frame) {}

UserInfoTableView::~UserInfoTableView() = default;

void UserInfoTableView::hiddenReplys(WeiboCellComment *cell) const {
    if (!cell)
        return;
    // Both outcomes are written, so a cell hidden under forwards gets its controls back under
    // comments.
    const bool hide = infoType_ == 1;
    cell->commentButton()->setHidden(hide);
    cell->commentSignImageView()->setHidden(hide);
}

void UserInfoTableView::loginSonvela() {
    // Held weakly, since the page may close during login.
    QPointer<UserInfoViewController> page = qobject_cast<UserInfoViewController *>(ownerScreen());
    loginThen([page] {
        if (page)
            page->refreshReplyList();
    });
}

ui::View *UserInfoTableView::viewForHeaderInSection(ui::TableView *, int section) {
    return section == 0 ? headView1_.data() : section == 1 ? headView2_.data() : nullptr;
}

double UserInfoTableView::heightForHeaderInSection(ui::TableView *, int section) {
    // Must choose the same view as viewForHeaderInSection(); a missing header takes no height.
    ui::View *v = section == 0 ? headView1_.data() : section == 1 ? headView2_.data() : nullptr;
    return v ? v->height() : 0;
}
