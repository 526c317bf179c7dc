/*
 * Keeps picked pictures in two areas, main and temporary, each with a folder of files and a list
 * that gives their order. Saving writes the list on the calling thread and queues the files on one
 * shared worker, so an entry can exist before its files do. Code that moves or deletes files
 * therefore waits for the worker first. Lists are read through readList, which filters them, and
 * changed by writing a whole new list. moveTmpImages carries the temporary area over into the main
 * one.
 */
#include "FileManager.h"

#include "Crypto.h"
#include "Dispatch.h"
#include "Files.h"
#include "Paths.h"

#include <QDateTime>
#include <QSet>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace {
const QString kOriginalKey = QStringLiteral("originalImageData");
const QString kThumbnailKey = QStringLiteral("thumbnailImageData");
constexpr int kThumbnailSide = 64;

// Gives the first match when several entries share a name. The -1 for no match can go straight to
// removeEntry, which refuses it.
int indexOfOriginal(const fnd::Value &list, const QString &name) {
    for (int i = 0; i < list.count(); ++i)
        if (list.at(i).stringForKey(kOriginalKey) == name)
            return i;
    return -1;
}

// Tells whether a file is still in use, so it looks at both names of each entry.
bool isNamedBy(const fnd::Value &list, const QString &name) {
    for (int i = 0; i < list.count(); ++i)
        if (list.at(i).stringForKey(kOriginalKey) == name || list.at(i).stringForKey(kThumbnailKey) == name)
            return true;
    return false;
}

// One queue serves all FileManager objects. It runs its jobs in order, so of two saves under the
// same key the later one's files remain. The local static is created on first use.
fnd::SerialQueue &writer() {
    // The pictures the list names are written even when the program ends meanwhile.
    static fnd::SerialQueue queue(QStringLiteral("FileManager.writes"), fnd::AtProgramEnd::Finish);
    return queue;
}
}  // namespace

QString FileManager::getDocumentPath() { return fnd::paths::documents(); }

QString FileManager::areaFolder(bool tmp) { return tmp ? QStringLiteral("ImageCropper/ImagesTmp") : QStringLiteral("ImageCropper/Images"); }

QString FileManager::listPath(bool tmp) {
    return getDocumentPath() + (tmp ? QStringLiteral("/ImageCropper/pickerImagesTmp.plist") : QStringLiteral("/ImageCropper/pickerImages.plist"));
}

// Creates the folder on each call, so the path getters that build on this touch the disk too.
QString FileManager::getImagesDirectoy() const {
    const QString dir = getDocumentPath() + QLatin1Char('/') + areaFolder(isTmp_);
    fnd::files::createDirectories(dir);
    return dir;
}

QString FileManager::getImagesDirectoyAbsolute() const { return areaFolder(isTmp_); }
QString FileManager::getInfoPlistPath() const { return listPath(isTmp_); }
QString FileManager::getInfoPlistPathAbsolute() const {
    return isTmp_ ? QStringLiteral("ImageCropper/pickerImagesTmp.plist") : QStringLiteral("ImageCropper/pickerImages.plist");
}

// A name that passes has no slash and no dot, so joined to a folder it can't lead out of it. The
// hex part must be lower case: with upper-case digits from md5Hex, readList would drop the entries
// just saved. "_original" followed by "1700000000" passes, so committed names stay valid.
bool FileManager::isOwnFileName(const QString &name) {
    // The MD5 hex, the kind, and the time stamp a commit appends.
    static const QRegularExpression own(QStringLiteral("^[0-9a-f]{32}_(original|thumbnail)[0-9]*$"));
    return own.match(name).hasMatch();
}

// Indices used elsewhere count the entries that passed this filter, not those in the file. Since
// changes write back what was read here, the next change also drops the filtered entries from the
// file.
fnd::Value FileManager::readList(bool tmp) {
    const QByteArray bytes = fnd::files::readAll(listPath(tmp));
    fnd::Value list = bytes.isEmpty() ? fnd::Value() : fnd::Value::fromPlist(bytes);
    // A damaged list reads as empty; entries that are not ours are left out.
    fnd::Value out = fnd::Value::array({});
    if (!list.isArray())
        return out;
    for (int i = 0; i < list.count(); ++i) {
        const fnd::Value &e = list.at(i);
        if (e.isDictionary() && isOwnFileName(e.stringForKey(kOriginalKey)) && isOwnFileName(e.stringForKey(kThumbnailKey)))
            out.append(e);
    }
    return out;
}

// The folder is made first, because the very first save finds none.
bool FileManager::writeList(bool tmp, const fnd::Value &list) {
    fnd::files::createDirectories(getDocumentPath() + QStringLiteral("/ImageCropper"));
    return fnd::files::writeAtomically(listPath(tmp), list.toPlist());
}

fnd::Value FileManager::getPlistInfo() const { return readList(isTmp_); }

// With five entries this gives those at 2, 3 and 4; with two or fewer it gives an empty array. An
// index into the result is therefore two less than the index that writeMainList and
// deleteImageAtIndex expect for the main list.
fnd::Value FileManager::getPlistInfoFilter() const {
    const fnd::Value all = readList(false);
    fnd::Value out = fnd::Value::array({});
    for (int i = 2; i < all.count(); ++i)
        out.append(all.at(i));
    return out;
}

// The joined entries carry no mark of their area, while the path getters go by isTmp_. A caller
// has to know which area an entry came from.
fnd::Value FileManager::getPlistInfoAndTmpFilter() const {
    fnd::Value out = getPlistInfoFilter();
    const fnd::Value tmp = readList(true);
    for (int i = 0; i < tmp.count(); ++i)
        out.append(tmp.at(i));
    return out;
}

// The path is built from the name alone: the file may still be waiting in the write queue.
QString FileManager::getOriginalImagePath(const fnd::Value &entry) const {
    const QString name = entry.stringForKey(kOriginalKey);
    return isOwnFileName(name) ? getImagesDirectoy() + QLatin1Char('/') + name : QString();
}

QString FileManager::getThumbnailImagePath(const fnd::Value &entry) const {
    const QString name = entry.stringForKey(kThumbnailKey);
    return isOwnFileName(name) ? getImagesDirectoy() + QLatin1Char('/') + name : QString();
}

// The picture is stretched to the size without keeping its proportions: 128 x 64 becomes a
// squeezed 64 x 64. A null picture or an empty size gives a null image.
ui::Image FileManager::transformToSize(const QSize &size, const ui::Image &image) {
    if (image.isNull() || size.isEmpty())
        return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show through the transparent parts of a
    // picture.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), size), image.qimage());
    p.end();
    return ui::Image(out);
}

bool FileManager::saveImages(const ui::Image &image, const QString &imgPath) { return save(false, image, imgPath); }
bool FileManager::saveTmpImages(const ui::Image &image, const QString &imgPath) { return save(true, image, imgPath); }

// With a key both file names share one MD5, so saving again under that key replaces the files but
// adds a second entry to the list. True means that the entry is listed; the files may follow
// later.
bool FileManager::save(bool tmp, const ui::Image &image, const QString &key) {
    if (image.isNull())
        return false;
    const QByteArray png = image.pngData();
    const ui::Image thumb = transformToSize(QSize(kThumbnailSide, kThumbnailSide), image);
    const QByteArray thumbPng = thumb.pngData();
    // Without a key the picture's own bytes name it, so two pictures never share files.
    const QString original = fnd::md5Hex(key.isEmpty() ? png : key.toUtf8()) + QStringLiteral("_original");
    const QString thumbnail = fnd::md5Hex(key.isEmpty() ? thumbPng : key.toUtf8()) + QStringLiteral("_thumbnail");
    const QString dir = getDocumentPath() + QLatin1Char('/') + areaFolder(tmp);
    if (!fnd::files::createDirectories(dir))
        return false;
    // The job runs after this method may have returned, so everything it needs is captured by
    // value.
    writer().async([dir, original, thumbnail, png, thumbPng] {
        fnd::files::writeAtomically(dir + QLatin1Char('/') + original, png);
        fnd::files::writeAtomically(dir + QLatin1Char('/') + thumbnail, thumbPng);
    });
    fnd::Value list = readList(tmp);
    list.append(fnd::Value{{kOriginalKey, original}, {kThumbnailKey, thumbnail}});
    return writeList(tmp, list);
}

// Without this wait a file still in the queue could not be moved, and its picture would be left
// out of the main list.
bool FileManager::moveTmpImages() {
    waitForWrites();
    const fnd::Value tmp = readList(true);
    fnd::Value main = readList(false);
    const QString from = getDocumentPath() + QStringLiteral("/ImageCropper/ImagesTmp/");
    const QString toDir = getDocumentPath() + QStringLiteral("/ImageCropper/Images");
    if (!fnd::files::createDirectories(toDir))
        return false;
    // One stamp serves the whole commit, so entries that shared a file before still agree on its
    // new name: "..._original" becomes "..._original1700000000" for both.
    const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
    // Identical pictures share their files: the second entry naming them takes the files the
    // first one moved, rather than finding them gone.
    QSet<QString> moved;
    for (int i = 0; i < tmp.count(); ++i) {
        const QString original = tmp.at(i).stringForKey(kOriginalKey);
        const QString thumbnail = tmp.at(i).stringForKey(kThumbnailKey);
        // The stamp keeps a committed picture from replacing one committed before.
        const QString newOriginal = original + stamp, newThumbnail = thumbnail + stamp;
        const QString pair = original + QLatin1Char('/') + thumbnail;
        if (moved.contains(pair)) {
            main.append(fnd::Value{{kOriginalKey, newOriginal}, {kThumbnailKey, newThumbnail}});
            continue;
        }
        if (!fnd::files::moveItem(from + original, toDir + QLatin1Char('/') + newOriginal)
            || !fnd::files::moveItem(from + thumbnail, toDir + QLatin1Char('/') + newThumbnail))
            continue;   // a picture whose files are gone is not listed
        moved.insert(pair);
        main.append(fnd::Value{{kOriginalKey, newOriginal}, {kThumbnailKey, newThumbnail}});
    }
    if (!writeList(false, main))
        return false;
    // Comes after the main list has been written, so the entries are not dropped from the
    // temporary list before they stand in the other.
    fnd::files::removeRecursively(listPath(true));
    return true;
}

// Serves both to reorder and to drop entries, and touches no files. With A, B, C listed, the order
// {2, 0} leaves C, A; {1, 1} lists B twice.
bool FileManager::writeMainList(const QList<int> &order) const {
    const fnd::Value all = readList(false);
    fnd::Value out = fnd::Value::array({});
    for (int index : order)
        if (index >= 0 && index < all.count())
            out.append(all.at(index));
    return writeList(false, out);
}

// A write still in the queue could bring a file back after its removal, hence the wait. The
// shorter list is written before any file goes: if that fails, the old list still finds its files.
bool FileManager::removeEntry(bool tmp, int index) {
    waitForWrites();
    fnd::Value list = readList(tmp);
    if (index < 0 || index >= list.count())
        return false;
    const QString dir = getDocumentPath() + QLatin1Char('/') + areaFolder(tmp) + QLatin1Char('/');
    const fnd::Value entry = list.at(index);
    fnd::Value rest = fnd::Value::array({});
    for (int i = 0; i < list.count(); ++i)
        if (i != index)
            rest.append(list.at(i));
    if (!writeList(tmp, rest))
        return false;
    // Two identical pictures (or two saved under one key) share their files: a file goes only
    // once no entry left in the list names it. readList let only our own names through: these
    // paths stay inside the area.
    for (const QString &key : {kOriginalKey, kThumbnailKey}) {
        const QString name = entry.stringForKey(key);
        // Each area has its own folder, so the entries left in this one list decide alone.
        if (!isNamedBy(rest, name))
            fnd::files::removeRecursively(dir + name);
    }
    return true;
}

bool FileManager::deleteImageAtIndex(int index) { return removeEntry(isTmp_, index); }
// The name is turned into an index of the same filtered list that removeEntry reads. Of several
// entries with this name the first goes; an unknown name gives -1 and so false.
bool FileManager::deleteImage(const QString &originalName) { return removeEntry(isTmp_, indexOfOriginal(readList(isTmp_), originalName)); }
bool FileManager::deleteImages(const QString &originalName) { return removeEntry(false, indexOfOriginal(readList(false), originalName)); }
bool FileManager::deleteTmpImages(const QString &originalName) { return removeEntry(true, indexOfOriginal(readList(true), originalName)); }

// Blocks the calling thread until the queue is empty.
void FileManager::waitForWrites() { writer().waitUntilIdle(); }
