#pragma once
// FileManager: the store of picked pictures behind the photo arranging grid. Each picture is kept
// as two PNG files, full size and a 64 x 64 thumbnail, under Documents/ImageCropper/Images (or
// ImagesTmp for the temporary area), and listed in order in ImageCropper/pickerImages.plist (or
// pickerImagesTmp.plist) as {"originalImageData", "thumbnailImageData"} file names. File names are
// always our own: the MD5 of the caller's key, or of the picture's bytes when there is no key,
// plus "_original" / "_thumbnail". A list entry naming anything else (a damaged or edited list)
// is never used as a path. Pictures are written on a worker thread; the list at once.

#include "Image.h"
#include "Value.h"

#include <QSize>
#include <QString>

class FileManager {
public:
    explicit FileManager(bool isTmp = false) : isTmp_(isTmp) {}
    bool isTmp() const { return isTmp_; }
    void setIsTmp(bool tmp) { isTmp_ = tmp; }

    // Store the picture (and its thumbnail) in the main / temporary area and list it last.
    // False for a null picture or a list that can't be written.
    bool saveImages(const ui::Image &image, const QString &imgPath = QString());
    bool saveTmpImages(const ui::Image &image, const QString &imgPath = QString());
    // Moves every temporary entry's files into the main area (names stamped with the time) and
    // appends them to the main list; the temporary list goes.
    bool moveTmpImages();

    fnd::Value getPlistInfo() const;               // the current area's list (an array)
    fnd::Value getPlistInfoFilter() const;         // the main list without its first two entries
    fnd::Value getPlistInfoAndTmpFilter() const;   // that, then every temporary entry
    // Rewrites the main list as the entries at `order`'s indices (out-of-range ones skipped).
    bool writeMainList(const QList<int> &order) const;

    static QString getDocumentPath();
    QString getImagesDirectoy() const;             // full path, created when missing
    QString getImagesDirectoyAbsolute() const;     // "ImageCropper/Images" or ".../ImagesTmp"
    QString getInfoPlistPath() const;
    QString getInfoPlistPathAbsolute() const;
    // Where a listed file lies in the current area; empty for a name that is not one of ours.
    QString getOriginalImagePath(const fnd::Value &entry) const;
    QString getThumbnailImagePath(const fnd::Value &entry) const;
    static ui::Image transformToSize(const QSize &size, const ui::Image &image);

    // Remove one entry of the current area's list and both its files (a file another entry
    // still names stays).
    bool deleteImageAtIndex(int index);
    bool deleteImage(const QString &originalName);
    // The same for the main / the temporary list.
    bool deleteImages(const QString &originalName);
    bool deleteTmpImages(const QString &originalName);

    static bool isOwnFileName(const QString &name);
    // Waits until the pictures handed to the worker are on disk (tests).
    static void waitForWrites();

private:
    static QString areaFolder(bool tmp);
    static QString listPath(bool tmp);
    static fnd::Value readList(bool tmp);
    static bool writeList(bool tmp, const fnd::Value &list);
    bool save(bool tmp, const ui::Image &image, const QString &key);
    static bool removeEntry(bool tmp, int index);

    bool isTmp_ = false;
};
