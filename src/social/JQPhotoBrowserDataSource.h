#pragma once
// What the album grid and the paging viewer ask of whoever holds the photos: the count, a page's
// and a thumbnail's image (the source sets or starts loading it on the view it is handed),
// deletion (answered later through JQPhotoScrollViewController::deleteCurrentPhoto), and the
// optional look of the grid. Optional answers are empty when the source has none.

#include <QColor>
#include <QSizeF>

#include <optional>

class JQPhotoView;
class JQThumbView;

class JQPhotoBrowserDataSource {
public:
    virtual ~JQPhotoBrowserDataSource() = default;
    virtual int numberOfPhotos() = 0;
    virtual void imageAtIndex(int index, JQPhotoView *photoView) = 0;
    virtual void thumbImageAtIndex(int index, JQThumbView *thumbView) = 0;
    virtual void deleteImageAtIndex(int) {}
    virtual std::optional<QSizeF> thumbSize() { return std::nullopt; }
    virtual std::optional<int> thumbsPerRow() { return std::nullopt; }
    virtual std::optional<bool> thumbsHaveBorder() { return std::nullopt; }
    virtual std::optional<QColor> imageBackgroundColor() { return std::nullopt; }
};
