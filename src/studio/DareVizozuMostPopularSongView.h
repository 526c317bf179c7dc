/*
 * Hands out its two image views for the owner to fill; the guarded pointers turn null once a view
 * is deleted, so a late caller should check them.
 */
#pragma once
// DareVizozuMostPopularSongView: a panel of two singers' pictures side by side.

#include "View.h"

#include "UIAsyncImageView.h"

#include <QPointer>

class DareVizozuMostPopularSongView : public ui::View {
    Q_OBJECT
public:
    explicit DareVizozuMostPopularSongView(const QRectF &frame = QRectF(0, 0, 320, 150));
    UIAsyncImageView *asyImageViewSinger1() const { return singer1_; }
    UIAsyncImageView *asyImageViewSinger2() const { return singer2_; }

private:
    QPointer<UIAsyncImageView> singer1_;
    QPointer<UIAsyncImageView> singer2_;
};
