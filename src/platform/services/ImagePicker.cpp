/*
 * Runs one pick at a time: present() marks the picker as shown and queues the work, which goes to
 * the installed chooser, to the camera, or straight to a cancel. The chooser's path ends in
 * finish() and the camera's picture in finishWithPicture(); both clear presented_, build the info
 * dictionary and pass it to tell(), where a null dictionary means cancel. The chooser, the camera
 * override and the list of presented pickers are shared by the whole process. Camera frames arrive
 * on another thread and are queued to the main one before the picker is touched.
 */
#include "ImagePicker.h"

#include "CameraSource.h"
#include "ImagePickerDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <QUrl>

namespace {
ImagePicker::Chooser g_chooser;
// -1 asks the system, 1 means a camera is present, and other non-negative values mean there is
// none.
int g_camera = -1;
// Entries turn null when their picker is destroyed, but stay in the list until resetForTests().
QList<QPointer<ImagePicker>> g_presented;

// How long a camera may take for its first picture.
constexpr int kStillTimeoutMs = 5000;

const char *const kImage = "public.image";
const char *const kMovie = "public.movie";

// The edited picture is the square one the photo editor would hand over: the largest square at
// the centre, never a stretched copy. A square or undecodable picture stays as it came.
QByteArray centreSquare(const QByteArray &bytes) {
    QImage picture;
    if (!picture.loadFromData(bytes) || picture.width() == picture.height())
        return bytes;
    // A 640x480 picture gives side 480 and is cut from x = 80, y = 0, dropping 80 columns on
    // either side.
    const int side = std::min(picture.width(), picture.height());
    const QImage square = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so a picture with transparency is written as PNG; the edited
    // bytes may thus be in another format than the original.
    const bool saved = square.hasAlphaChannel() ? square.save(&buffer, "PNG") : square.save(&buffer, "JPEG", 92);
    return saved ? out : bytes;
}

// Judged by the suffix alone, in either case; the contents are not looked at.
bool isMovieFile(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mp4") || suffix == QLatin1String("mov") || suffix == QLatin1String("m4v");
}
}  // namespace

ImagePicker::ImagePicker(QObject *parent) : QObject(parent) {}

ImagePicker::~ImagePicker() {
    if (camera_)
        camera_->stop();
}

bool ImagePicker::isSourceTypeAvailable(int source) {
    if (source == PhotoLibrary || source == SavedPhotosAlbum)
        return true;
    if (source != Camera)
        return false;
    // The scripted override wins over SV_CAMERA, which in turn wins over looking for a device.
    if (g_camera >= 0)
        return g_camera == 1;
    const char *choice = std::getenv("SV_CAMERA");
    if (choice && *choice)
        return QLatin1String(choice) != QLatin1String("none");
    // Device nodes are neither regular files nor directories, so QDir lists them only with the
    // System filter.
    return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty();
}

QStringList ImagePicker::availableMediaTypesForSourceType(int source) {
    if (!isSourceTypeAvailable(source))
        return {};
    return {QString::fromLatin1(kImage), QString::fromLatin1(kMovie)};
}

ImagePickerDelegate *ImagePicker::delegate() const {
    // A tracked owner that has been destroyed makes the raw delegate_ pointer stale, so it is
    // never returned then.
    if (delegateTracked_ && !delegateOwner_)
        return nullptr;
    return delegate_;
}

void ImagePicker::setDelegate(ImagePickerDelegate *delegate, QObject *owner) {
    delegate_ = delegate;
    // A delegate that is itself a QObject is tracked without naming an owner. With neither,
    // delegate_ stays a plain pointer, and the caller must clear it before the delegate dies.
    if (!owner)
        owner = dynamic_cast<QObject *>(delegate);
    delegateOwner_ = owner;
    delegateTracked_ = owner != nullptr;
}

bool ImagePicker::present(QObject *presenter, bool) {
    if (presented_ || !isSourceTypeAvailable(source_))
        return false;
    presenter_ = presenter;
    presented_ = true;
    g_presented << QPointer<ImagePicker>(this);
    QPointer<ImagePicker> self(this);
    // Deferred so that present() returns before the delegate can hear anything, even when the pick
    // ends at once.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // An installed chooser also serves the camera source; the real camera is used only without
        // one.
        if (!g_chooser && self->source_ == Camera) {
            self->takeStill();
            return;
        }
        if (!g_chooser) {
            self->finish(QString());   // nothing to choose with: the same as a cancel
            return;
        }
        // The chooser may keep the callback and answer later; the weak pointer covers a picker
        // destroyed meanwhile.
        g_chooser(self, [self](const QString &path) {
            if (self)
                self->finish(path);
        });
    });
    return true;
}

void ImagePicker::finish(const QString &path) {
    if (!presented_)
        return;
    // Cleared before the delegate is told, so the delegate sees the picker as dismissed and may
    // present it again from its callback.
    presented_ = false;
    fnd::Value info;
    if (!path.isEmpty()) {
        const bool movie = isMovieFile(path);
        if (movie && mediaTypes_.contains(QString::fromLatin1(kMovie))) {
            // A movie is handed over by URL and is not read here, so the picture size limit does
            // not apply to it.
            info = fnd::Value{{"mediaType", QString::fromLatin1(kMovie)}, {"mediaURL", QUrl::fromLocalFile(path).toString()}};
        } else if (!movie && mediaTypes_.contains(QString::fromLatin1(kImage))) {
            // A picture the album would refuse is not read into memory: it ends like a cancel.
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxImageBytes) {
                // Asking for one byte over the limit reveals a file that grew after the size
                // check; it is then refused instead of being cut short.
                const QByteArray bytes = file.read(kMaxImageBytes + 1);
                if (!bytes.isEmpty() && bytes.size() <= kMaxImageBytes) {
                    info = fnd::Value{{"mediaType", QString::fromLatin1(kImage)}, {"originalImage", fnd::Value(bytes)}};
                    if (allowsEditing_)
                        info.set(QStringLiteral("editedImage"), fnd::Value(centreSquare(bytes)));
                }
            }
        }
    }
    tell(info);
}

void ImagePicker::tell(const fnd::Value &info) {
    ImagePickerDelegate *d = delegate();
    if (!d)
        return;
    // A path of an unwanted media type, or a picture that could not be read, leaves info null and
    // so ends here as a cancel.
    if (info.isNull())
        d->imagePickerControllerDidCancel(this);
    else
        d->didFinishPickingMediaWithInfo(this, info);
}

void ImagePicker::finishWithPicture(const QByteArray &jpeg) {
    // Comes before the presented_ check, so the camera is stopped even when there is nothing left
    // to report.
    if (camera_)
        camera_->stop();
    if (!presented_)
        return;
    presented_ = false;
    fnd::Value info;
    if (!jpeg.isEmpty()) {
        info = fnd::Value{{"mediaType", QString::fromLatin1(kImage)}, {"originalImage", fnd::Value(jpeg)}};
        if (allowsEditing_)
            info.set(QStringLiteral("editedImage"), fnd::Value(centreSquare(jpeg)));
    }
    tell(info);
}

void ImagePicker::takeStill() {
    camera_ = std::make_unique<media::CameraSource>();
    if (camera_->open(640, 480) != media::CameraSource::Ok) {
        finishWithPicture(QByteArray());
        return;
    }
    QPointer<ImagePicker> self(this);
    // Shared with the callback; exchange() lets a single frame through, however fast others
    // follow.
    auto taken = std::make_shared<std::atomic<bool>>(false);
    // Runs on the camera's thread: the first picture goes to the main thread, where the camera
    // is stopped (never from its own thread).
    camera_->setFrameCallback([self, taken](const media::CameraFrame &frame) {
        if (taken->exchange(true) || frame.width <= 0 || frame.height <= 0 ||
            frame.rgb.size() < size_t(frame.width) * size_t(frame.height) * 3)
            return;
        // QImage only wraps the frame's buffer, so copy() takes pixels of its own. The stride is
        // given because rows are packed: without it QImage expects each row padded to a multiple
        // of four bytes.
        const QImage still =
            QImage(frame.rgb.data(), frame.width, frame.height, frame.width * 3, QImage::Format_RGB888).copy();
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        still.save(&out, "JPEG", 90);
        // Queued on the application object, so self is tested and used on the main thread.
        QMetaObject::invokeMethod(qApp, [self, jpeg] {
            if (self)
                self->finishWithPicture(jpeg);
        }, Qt::QueuedConnection);
    });
    if (camera_->start() != media::CameraSource::Ok) {
        finishWithPicture(QByteArray());
        return;
    }
    QTimer::singleShot(kStillTimeoutMs, this, [self] {
        if (self)
            self->finishWithPicture(QByteArray());
    });
}

void ImagePicker::setChooser(Chooser chooser) { g_chooser = std::move(chooser); }
void ImagePicker::setCameraAvailable(int available) { g_camera = available; }
QList<QPointer<ImagePicker>> ImagePicker::presentedPickers() { return g_presented; }

// Only forgets the pickers; one still on show is not dismissed.
void ImagePicker::resetForTests() {
    g_chooser = {};
    g_camera = -1;
    g_presented.clear();
}
