/*
 * Passes the reuse identifier to the base row and makes the video mark that derived rows place in
 * a parent of their choice.
 */
#include "WeiboWorkCell.h"

#include "Image.h"
#include "ImageView.h"

WeiboWorkCell::WeiboWorkCell(const QString &reuseIdentifier) : WeiboBaseCell(reuseIdentifier) {}

WeiboWorkCell::~WeiboWorkCell() = default;

ui::ImageView *WeiboWorkCell::addVideoFlag(ui::View *parent, const QRectF &frame) {
    auto *flag = new ui::ImageView(frame);
    flag->setImage(ui::Image::named(QStringLiteral("weibo_video_flag")));
    parent->addSubview(flag);
    return flag;
}
