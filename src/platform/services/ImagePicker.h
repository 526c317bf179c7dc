#pragma once
// ImagePicker: picks a picture or a movie from the photo library (source 0) or takes one with the
// camera (source 1), and hands it to its delegate. On the desktop the photo library is a file
// chooser the app installs (a file dialog); the camera source is available only when the machine
// has a video capture device (or SV_CAMERA names one, "synthetic" the test pattern). Without an
// installed chooser the camera source takes one still from that camera. Tests script both with
// setChooser / setCameraAvailable.
//
// present() starts the chooser on the next turn of the main loop; the picker then tells its
// delegate (weak) and reports itself dismissed. The presenting screen keeps no other reference.

#include "Value.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class ImagePickerDelegate;
namespace media {
class CameraSource;
}

class ImagePicker : public QObject {
    Q_OBJECT
public:
    enum SourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
    // The largest picture handed over (the album's own limit); a larger or empty file is
    // reported as a cancel and never read whole.
    static constexpr qint64 kMaxImageBytes = 8ll * 1024 * 1024;

    explicit ImagePicker(QObject *parent = nullptr);
    ~ImagePicker() override;

    static bool isSourceTypeAvailable(int source);
    static QStringList availableMediaTypesForSourceType(int source);

    int sourceType() const { return source_; }
    void setSourceType(int source) { source_ = source; }
    QStringList mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(const QStringList &types) { mediaTypes_ = types; }
    // With editing on, a picture also comes as "editedImage": its largest centred square.
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    int videoQuality() const { return videoQuality_; }
    void setVideoQuality(int quality) { videoQuality_ = quality; }
    ImagePickerDelegate *delegate() const;
    void setDelegate(ImagePickerDelegate *delegate, QObject *owner = nullptr);
    // The screen that presented it (for the record; the picker has no view of its own).
    QObject *presenter() const { return presenter_; }
    bool isPresented() const { return presented_; }

    // Shows the chooser for the source. False (and nothing shown) when the source is unavailable.
    bool present(QObject *presenter, bool animated);

    // The chooser answers a file path, or an empty path when the user cancelled.
    using Chooser = std::function<void(ImagePicker *picker, std::function<void(const QString &path)> done)>;
    static void setChooser(Chooser chooser);
    // Tests: pretend a camera is (or is not) attached; -1 asks the system again.
    static void setCameraAvailable(int available);
    // Every picker presented since the last reset (tests).
    static QList<QPointer<ImagePicker>> presentedPickers();
    static void resetForTests();

private:
    void finish(const QString &path);
    void finishWithPicture(const QByteArray &jpeg);
    void tell(const fnd::Value &info);
    // One still of the camera, handed over as a taken picture; a camera that gives none in time
    // ends like a cancel.
    void takeStill();

    int source_ = PhotoLibrary;
    QStringList mediaTypes_{QStringLiteral("public.image")};
    bool allowsEditing_ = false;
    int videoQuality_ = 0;
    ImagePickerDelegate *delegate_ = nullptr;
    QPointer<QObject> delegateOwner_;
    bool delegateTracked_ = false;
    QPointer<QObject> presenter_;
    bool presented_ = false;
    std::unique_ptr<media::CameraSource> camera_;
};
