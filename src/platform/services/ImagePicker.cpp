#include "ImagePicker.h"

#include "ImagePickerDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace {
ImagePicker::Chooser g_chooser;
int g_camera = -1;
QList<QPointer<ImagePicker>> g_presented;

const char *const kImage = "public.image";
const char *const kMovie = "public.movie";

bool isMovieFile(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mp4") || suffix == QLatin1String("mov") || suffix == QLatin1String("m4v");
}
}  // namespace

ImagePicker::ImagePicker(QObject *parent) : QObject(parent) {}

ImagePicker::~ImagePicker() = default;

bool ImagePicker::isSourceTypeAvailable(int source) {
    if (source == PhotoLibrary || source == SavedPhotosAlbum)
        return true;
    if (source != Camera)
        return false;
    if (g_camera >= 0)
        return g_camera == 1;
    return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty();
}

QStringList ImagePicker::availableMediaTypesForSourceType(int source) {
    if (!isSourceTypeAvailable(source))
        return {};
    return {QString::fromLatin1(kImage), QString::fromLatin1(kMovie)};
}

ImagePickerDelegate *ImagePicker::delegate() const {
    if (delegateTracked_ && !delegateOwner_)
        return nullptr;
    return delegate_;
}

void ImagePicker::setDelegate(ImagePickerDelegate *delegate, QObject *owner) {
    delegate_ = delegate;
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
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (!g_chooser) {
            self->finish(QString());   // nothing to choose with: the same as a cancel
            return;
        }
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
    presented_ = false;
    ImagePickerDelegate *d = delegate();
    fnd::Value info;
    if (!path.isEmpty()) {
        const bool movie = isMovieFile(path);
        if (movie && mediaTypes_.contains(QString::fromLatin1(kMovie))) {
            info = fnd::Value{{"mediaType", QString::fromLatin1(kMovie)}, {"mediaURL", QUrl::fromLocalFile(path).toString()}};
        } else if (!movie && mediaTypes_.contains(QString::fromLatin1(kImage))) {
            // A picture the album would refuse is not read into memory: it ends like a cancel.
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxImageBytes) {
                const QByteArray bytes = file.read(kMaxImageBytes + 1);
                if (!bytes.isEmpty() && bytes.size() <= kMaxImageBytes) {
                    info = fnd::Value{{"mediaType", QString::fromLatin1(kImage)}, {"originalImage", fnd::Value(bytes)}};
                    if (allowsEditing_)
                        info.set(QStringLiteral("editedImage"), fnd::Value(bytes));
                }
            }
        }
    }
    if (!d)
        return;
    if (info.isNull())
        d->imagePickerControllerDidCancel(this);
    else
        d->didFinishPickingMediaWithInfo(this, info);
}

void ImagePicker::setChooser(Chooser chooser) { g_chooser = std::move(chooser); }
void ImagePicker::setCameraAvailable(int available) { g_camera = available; }
QList<QPointer<ImagePicker>> ImagePicker::presentedPickers() { return g_presented; }

void ImagePicker::resetForTests() {
    g_chooser = {};
    g_camera = -1;
    g_presented.clear();
}
