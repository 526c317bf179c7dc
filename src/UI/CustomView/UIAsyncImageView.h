#pragma once
// UIAsyncImageView: the image view of every screen that shows a picture from the server. It
// shows a default image at once, asks the shared cache (memory, then disk) for the URL, downloads
// what is missing and shows the result in the look its style bits choose (rounded, round
// portrait, circle, square clip, shadow, blur, crop to the view's aspect, loading indicator,
// grow-in animation). Being a control it takes touches and brightens its picture while pressed.
//
// A view that is rebound (a reused table row given another address) drops whatever an earlier
// load of it still delivers: only the picture of the latest load is shown.
//
// Class operations load pictures without a view (lists that load lazily while scrolling), ask
// and fill the cache, and cancel those class-level downloads.

#include "Control.h"
#include "ImageManager.h"

#include <QPointer>
#include <optional>

class MyUIImageView;

class UIAsyncImageView : public ui::Control {
    Q_OBJECT
public:
    enum StyleBits : int {
        StyleRounded = 0x1,
        StyleSquareClip = 0x2,
        StyleCropMiddle = 0x4,
        StyleDirect = 0x8,
        StyleShadow = 0x40,
        StylePortrait = 0x80,
        StyleCircle = 0x100,
        StyleBlur = 0x200,
        StyleCropTop = 0x400,
        StyleCropBottom = 0x800,
        StyleIndicator = 0x1000,
    };
    using FinishedBlock = std::function<void(const ui::Image &)>;
    using FailedBlock = std::function<void(const ImageError &)>;

    explicit UIAsyncImageView(const QRectF &frame = QRectF());
    ~UIAsyncImageView() override;

    // ---- loading ----
    void LoadImage(const QString &url);
    void LoadImage(const QString &url, bool animation);
    void LoadImage(const QString &url, const ui::Image &placeHolder);
    // `placeHolder` shows until the picture arrives, from the start of the load (a null one shows
    // nothing: a level badge stays empty rather than showing the default face).
    void LoadImage(const QString &url, const ui::Image &placeHolder, FinishedBlock finishedBlock,
                   FailedBlock failedBlock);
    void LoadImage(const QString &url, FinishedBlock finishedBlock, FailedBlock failedBlock);
    void LoadImageIfCached(const QString &url, FinishedBlock foundBlock, std::function<void()> notFoundBlock);
    void reload();

    // ---- showing ----
    void setImage(const ui::Image &image);
    void setImage(const ui::Image &image, bool animation);
    ui::Image image() const { return m_image; }
    void setDefaultImage();
    ui::Image defaultImage() const { return _defaultImage; }
    void setDefaultImage(const ui::Image &image) {
        _defaultImage = image;
        loadPlaceholder_.reset();
    }
    void setImageLoadStype(int style);
    int imageLoadStype() const { return m_type; }
    ui::Image getClipImage(const ui::Image &image) const;
    void setShadowColor(const QColor &c);
    QColor shadowColor() const { return shadowColor_; }
    void setShadowOffset(const QSizeF &o);
    QSizeF shadowOffset() const { return shadowOffset_; }
    void setShadowOpacity(double o);
    double shadowOpacity() const { return shadowOpacity_; }
    double nCorner() const { return nCorner_; }
    void setNCorner(double c) { nCorner_ = c; }
    void enableHighlight(bool on) { noHighlight = !on; }
    void setBrightness(double b) { brightness_ = b - 0.2; }
    double brightness() const { return brightness_; }
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    static ui::Image boxblurImage(const ui::Image &image, int boxSize);
    QString description() const;

    // ---- plain properties ----
    MyUIImageView *m_pImageView() const { return imageView_; }
    bool m_isStarted() const { return started_; }
    QString url() const { return m_url; }
    // Another address (an empty one to forget it) drops what an earlier load still delivers.
    void setUrl(const QString &u);
    bool hasImage() const { return hasImage_; }
    bool animation() const { return animation_; }
    void setAnimation(bool a) { animation_ = a; }
    int customTag = 0;
    QPointer<QObject> customObject;
    bool noHighlight = false;

    // ---- class operations ----
    // The class-level LoadImage:finishedBlock:failedBlock: (no view is touched).
    static void classLoadImage(const QString &url, FinishedBlock success, FailedBlock failure);
    static void cancel();
    static bool isCachedForURL(const QString &url, bool fromDisk);
    static void storeImage(const ui::Image &image, const QString &key, bool toDisk);
    static void removeCache(const QString &key);
    static QObject *push() { return nullptr; }
    static void pop() {}
    static void reset() {}
    static void reset(QObject *) {}
    static void remove(QObject *) {}

    // The brightness filter applied while pressed (brightness added to every colour channel).
    static ui::Image brightened(const ui::Image &image, double brightness);

private:
    void commonInit();
    // Starts a load of `url`: earlier loads of this view no longer count. Returns the load's
    // number, which its answers compare with loadGeneration_ before they touch the view.
    quint64 beginLoad(const QString &url);
    void queryCache(const QString &url, quint64 load, FinishedBlock foundBlock, std::function<void()> notFoundBlock);
    void loadPlain(const QString &url, quint64 load, const ui::Image &placeholder, const FinishedBlock &finished,
                   const FailedBlock &failed, bool indicator);
    ui::Image placeholderImage() const;
    void startIndicator();
    void stopIndicator();

    MyUIImageView *imageView_ = nullptr;
    bool started_ = false;
    QString m_url;
    int m_type = 0;
    bool animation_ = false;
    ui::Image m_image;
    bool hasImage_ = false;
    double nCorner_ = 0;
    QSizeF shadowOffset_;
    QColor shadowColor_;
    double shadowOpacity_ = 0;
    double brightness_ = 0;   // the stored value; the highlight uses it plus 0.2
    ui::Image _defaultImage;
    std::optional<ui::Image> loadPlaceholder_;   // the current load's own placeholder, when it gave one
    ui::View *indicator_ = nullptr;
    quint64 loadGeneration_ = 0;
};
