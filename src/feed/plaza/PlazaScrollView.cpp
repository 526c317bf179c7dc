/*
 * Lays items out in pages of captioned pictures and finds its views again by tag, so a new list
 * refills existing tiles, adds the ones it lacks and deletes the surplus. createScrollView also
 * keeps a copy of the items. A tap goes to the delegate with the picture, and itemForView turns
 * that picture back into an item of this copy through customTag.
 */
#include "PlazaScrollView.h"

#include "Font.h"
#include "KGridTableViewDelegate.h"
#include "Label.h"
#include "UIAsyncImageView.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPictureWidth = 57, kPictureHeight = 68, kMargin = 19, kTop = 26, kRowStep = 103, kCaptionHeight = 22;
}

PlazaScrollView::PlazaScrollView(const QRectF &frame) : ui::ScrollView(frame) { initializeView(); }

void PlazaScrollView::initializeView() {
    setUserInteractionEnabled(true);
    setScrollEnabled(true);
    setPagingEnabled(true);
    setShowsHorizontalScrollIndicator(false);
    m_arrMutPrevious.reserve(8);
}

// Rounds up to whole pages: 9 items at 4 by 2 give (9 + 7) / 8 = 2 pages, 8 items give 1. No
// items, or a page without room, give 0.
int PlazaScrollView::count(int count, int nHorizontalCount, int nVerticalCount) {
    const int perPage = nHorizontalCount * nVerticalCount;
    return perPage > 0 && count > 0 ? (count + perPage - 1) / perPage : 0;
}

void PlazaScrollView::upContentSize(int pages) { setContentSize(QSizeF(width() * pages, height())); }

void PlazaScrollView::createScrollView(const std::vector<RadioItem> &items, int horizontalCount, int verticalCount) {
    // At least one column and one row, so the divisions by columns and perPage below cannot be by
    // zero.
    const int columns = std::max(1, horizontalCount), rows = std::max(1, verticalCount);
    const int previous = int(m_arrMutPrevious.size()), fresh = int(items.size());
    // The loop runs over the longer of the two lists, so that tiles of the old list beyond the new
    // end are reached and removed.
    const int most = std::max(previous, fresh);
    const double Wi = std::floor(width());
    // A page keeps the content of the longer list until the next layout.
    upContentSize(count(most, columns, rows));
    // Must come after the old size has been read above; from here on itemForView answers from the
    // new list.
    m_arrMutPrevious = items;
    // Columns spread evenly between the margins; a single column stands in the middle.
    const double step = columns >= 2 ? (Wi - 2 * kMargin - kPictureWidth * columns) / (columns - 1) + kPictureWidth : 0;
    const double firstX = columns >= 2 ? kMargin : (Wi - kPictureWidth) / 2;
    const int perPage = columns * rows;
    for (int index = 0; index < most; ++index) {
        // At 4 by 2, index 9 falls on page 1, row 0, column 1. A page holds whole rows, so index %
        // columns is right on every page.
        const int page = index / perPage, row = (index % perPage) / columns, column = index % columns;
        const double x = firstX + column * step + page * width(), y = kTop + kRowStep * row;
        // The two tag ranges stay apart for lists of up to 1000 items.
        auto *picture = qobject_cast<UIAsyncImageView *>(viewWithTag(kPictureTag + index));
        auto *caption = qobject_cast<ui::Label *>(viewWithTag(kCaptionTag + index));
        if (index >= fresh) {
            if (picture)
                picture->removeFromSuperviewAndDelete();
            if (caption)
                caption->removeFromSuperviewAndDelete();
            continue;
        }
        const RadioItem &item = items[size_t(index)];
        if (!picture) {
            picture = new UIAsyncImageView(QRectF(x, y, kPictureWidth, kPictureHeight));
            picture->setTag(kPictureTag + index);
            picture->setAlpha(1.0);
            picture->addTarget(this, &PlazaScrollView::onImageClick, ui::ControlEventTouchUpInside);
            addSubview(picture);
        }
        picture->setImageLoadStype(0);
        // Set on reused pictures too, as itemForView uses it as the index into the stored list.
        picture->customTag = index;
        picture->LoadImage(item.image);
        if (!caption) {
            const QRectF f = picture->frame();
            caption = new ui::Label();
            // The caption hangs from the picture's frame and overlaps its lower edge by 2 points.
            caption->setFrame(QRectF(f.x(), f.y() + f.height() - 2, f.width(), kCaptionHeight));
            caption->setAutoresizingMask(ui::FlexibleWidth);
            caption->setFont(ui::Font::boldSystemFontOfSize(11));
            caption->setTextColor(QColor(54, 55, 57));
            caption->setBackgroundColor(Qt::transparent);
            caption->setTextAlignment(ui::TextAlignment::Center);
            caption->setTag(kCaptionTag + index);
            addSubview(caption);
        }
        caption->setText(item.title);
    }
}

const RadioItem *PlazaScrollView::itemForView(const ui::Control *view) const {
    auto *picture = qobject_cast<const UIAsyncImageView *>(view);
    // The pointer returned below leads into the stored list, so it holds only until the next
    // createScrollView.
    if (!picture || picture->customTag < 0 || size_t(picture->customTag) >= m_arrMutPrevious.size())
        return nullptr;
    return &m_arrMutPrevious[size_t(picture->customTag)];
}

void PlazaScrollView::onImageClick(ui::Control *view) {
    if (delegate_)
        delegate_->asyncImageViewClicked(view);
}
