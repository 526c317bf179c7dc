#pragma once
// What the zooming browser asks of whoever holds its photos: the count, the photo of an index
// (owned by the delegate) and, optionally, a caption strip of the delegate's own for a page.

class QNCaptionView;
class QNPhoto;
class QNPhotoBrowser;

class QNPhotoBrowserDelegate {
public:
    virtual ~QNPhotoBrowserDelegate() = default;
    virtual int numberOfPhotosInPhotoBrowser(QNPhotoBrowser *browser) = 0;
    virtual QNPhoto *photoAtIndex(QNPhotoBrowser *browser, int index) = 0;
    // nullptr: the browser makes the strip from the photo's caption, when it has one.
    virtual QNCaptionView *captionViewForPhotoAtIndex(QNPhotoBrowser *, int) { return nullptr; }
};
