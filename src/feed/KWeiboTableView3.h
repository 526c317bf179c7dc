#pragma once
// The post table with tagged rows of a fixed 104 pt (KWeiboCell): the post table's rows, paging
// and taps, each row showing who sang (one face and name, or the chorus pair with a middle word
// between the names), the song, a kind tag (solo, chorus, invitation), the time with the chorus
// takes, and the counts; no post text. Names that do not fit before the second face shrink by
// one factor. A face opens its user's zone.

#include "KWeiboTableViewV2.h"

class KWeiboCell;
class WeiBoHolder3;
namespace ui {
class ImageView;
}

class KWeiboTableView3 : public KWeiboTableViewV2 {
    Q_OBJECT
public:
    explicit KWeiboTableView3(const QRectF &frame = QRectF(), Style style = Plain);
    ~KWeiboTableView3() override;

    // Spacings of the name line and the time line.
    int m_widthLabelTimeFromIcon = 2;
    int m_widthIconHeFromLabelTime = 2;
    int m_widthLabelHeFromIconHe = 2;
    int m_widthLabelBreakFromLabel1 = 2;
    int m_widthLabel2FromLabelBreak = 2;

    double heightForWeibo(const WeiBo &) const override { return 104; }
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 104; }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
    // The tagged row for the post (a reused one when there is one).
    KWeiboCell *cellForWeibo(WeiBo *post);

    // ---- row helpers ----
    void showUser0(WeiBoHolder3 &h, WeiBo *post);
    void showUser1(WeiBoHolder3 &h, WeiBo *post);
    void hidenUser1(WeiBoHolder3 &h);
    void singAlone(WeiBoHolder3 &h, WeiBo *post);
    void singTogether(WeiBoHolder3 &h, WeiBo *post);
    void songInvite(WeiBoHolder3 &h, WeiBo *post);
    void resizeInviteCellHolder(WeiBoHolder3 &h);
    void resizeTogetherCellHolder(WeiBoHolder3 &h);
    static void showGender(const WeiBo &post, ui::ImageView *view);
    void showHCIconAndCount(const WeiBo &post, WeiBoHolder3 &h);

private:
    // A reused row shows nothing of the post it showed before.
    static void clearRow(WeiBoHolder3 &h);
    void layCounts(WeiBoHolder3 &h, const WeiBo &post);
    // The time and, when `chorusCount` is set, the chorus icon and count after it.
    void layTimeLine(WeiBoHolder3 &h, const WeiBo &post, const QString *chorusCount);
};
