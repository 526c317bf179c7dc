/*
 * Shows the video playback choices as a table with a checkmark and stores the chosen one.
 * viewDidLoad reads the server's flag and the stored mode once, then fixes the rows and the
 * current row from them. A tap runs the reverse way, from row to mode, and reloads the table to
 * move the checkmark.
 */
#include "VideoModelChoiceViewController.h"

#include "DeviceInformation.h"
#include "Label.h"
#include "Session.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "UserDefaults.h"
#include "iVelum.h"

VideoModelChoiceViewController::VideoModelChoiceViewController(QObject *parent) : KBaseViewController(parent) {}

// Defined here because deleting deviceInfo_ needs the full DeviceInformation type, which the
// header only declares.
VideoModelChoiceViewController::~VideoModelChoiceViewController() = default;

void VideoModelChoiceViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("视频设置"));
    deviceInfo_ = std::make_unique<DeviceInformation>();
    videoOn_ = Session::sharedSession()->cacheMemValue(QStringLiteral("showVideo3G")).toBool();
    const int mode = int(fnd::UserDefaults::standard().integerForKey(QStringLiteral("VideoModel")));
    if (videoOn_) {
        rows_ = {QStringLiteral("仅wifi时播放视频"), QStringLiteral("始终播放视频"), QStringLiteral("禁止播放视频")};
        // With three rows the mode is the row number; an unknown mode such as 7 falls back to row
        // 0.
        current_ = mode == 1 || mode == 2 ? mode : 0;
    } else {
        rows_ = {QStringLiteral("仅wifi时播放视频"), QStringLiteral("禁止播放视频")};
        // With two rows "never" sits in row 1, so mode 2 becomes 1 and other modes mark row 0.
        current_ = mode == 2 ? 1 : 0;
    }
    table_ = new ui::TableView(QRectF(0, 64, view()->width(), view()->height() - 64), ui::TableView::Grouped);
    table_->setBackgroundColor(QColor(246, 242, 255));
    table_->setBackgroundView(nullptr);
    table_->setDataSource(this);
    table_->setDelegate(this);
    view()->addSubview(table_);
    table_->reloadData();
}

int VideoModelChoiceViewController::numberOfRowsInSection(ui::TableView *, int) { return int(rows_.size()); }

ui::TableViewCell *VideoModelChoiceViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                         const ui::IndexPath &indexPath) {
    ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, QStringLiteral("Cell"));
    cell->textLabel()->setText(rows_.value(indexPath.row));
    // Set in both cases because a reused cell may still carry the checkmark of another row.
    cell->setAccessoryType(indexPath.row == current_ ? ui::TableViewCell::AccessoryCheckmark
                                                     : ui::TableViewCell::AccessoryNone);
    return cell;
}

void VideoModelChoiceViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const int row = indexPath.row;
    if (row == current_)
        return;
    // This refusal comes before current_ and the stored mode change, so both keep their values.
    if (row == 0 && deviceInfo_->deviceCores() <= 1) {
        iVelum::makeText(QStringLiteral("该机型暂不支持视频功能"))->show();
        return;
    }
    current_ = row;
    // Undoes the row mapping of viewDidLoad: in the two-row table row 1 is stored as 2, in the
    // three-row table as 1.
    const int mode = videoOn_ ? row : (row == 0 ? 0 : 2);
    fnd::UserDefaults::standard().setInteger(mode, QStringLiteral("VideoModel"));
    tableView->reloadData();
}
