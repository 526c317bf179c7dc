/*
 * Splits the frame into two equal halves: at a width of 320 both pictures are 160 wide and the
 * second starts at 160.
 */
#include "DareVizozuMostPopularSongView.h"

#include "UIAsyncImageView.h"

DareVizozuMostPopularSongView::DareVizozuMostPopularSongView(const QRectF &frame) : ui::View(frame) {
    const double half = frame.width() / 2;
    singer1_ = new UIAsyncImageView(QRectF(0, 0, half, frame.height()));
    singer2_ = new UIAsyncImageView(QRectF(half, 0, half, frame.height()));
    addSubview(singer1_);
    addSubview(singer2_);
}
